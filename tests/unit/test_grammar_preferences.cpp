// The `preferences` grammar: every command's help against its declared
// options, and the parse of the edge cases that matter.
#include <cmath>

#include "grammar_support.hpp"

using namespace torv;
using namespace torv::grammar_test;
using cli::ErrorKind;

namespace {

// The expected rows fix the order in which the group help lists its subcommands. Adding, renaming
// or reordering a preference subcommand means updating this list. The last row is the built-in
// help entry, not a preference command.
TEST(PreferencesGrammar, GroupListsItsCommandsInOrder) {
  const auto help = command_help({"preferences"});
  EXPECT_EQ(help.about, "Manage executive assistant preferences.");
  EXPECT_EQ(help.commands, (std::vector<HelpRow>{
                               {"set", "Set a scoped preference."},
                               {"list", "List preferences."},
                               {"resolve", "Resolve effective preferences for the current work context."},
                               {"get", "Fetch a preference."},
                               {"confirm", "Confirm a preference."},
                               {"revoke", "Revoke a preference."},
                               {"evidence", "List preference evidence."},
                               {"help", "Print this message or the help of the given subcommand(s)"},
                           }));
}

// Each entry gives a command path, its about text and its option entries in displayed order. A
// default is part of the entry text, so a changed default must also change here. Only set, confirm
// and revoke go through with_write_context_entries. Those are the leaves whose records carry an
// agent field, while get and evidence show the shared "<ID> Job or capture id to inspect."
// positional.
TEST(PreferencesGrammar, EveryLeafShowsItsOptionsInOrder) {
  const std::vector<LeafEntries> cases = {
      {{"preferences", "set"},
       "Set a scoped preference.",
       with_write_context_entries({"--scope <SCOPE>", "--key <KEY>", "--value <VALUE>", "--value-json <JSON>",
                                   "--value-type <TYPE> [default: string]", "--polarity <POLARITY> [default: need]",
                                   "--enforcement <ENFORCEMENT>", "--sensitivity <SENSITIVITY>", "--surface <SURFACE>",
                                   "--applies-to-tools <TOOL>", "--status <STATUS>", "--confirmation-state <STATE>",
                                   "--confidence <N> [default: 1]", "--source-type <TYPE>", "--source-id <ID>",
                                   "--update-rule <RULE> [default: append_evidence]", "--stale-at <ISO_TIMESTAMP>",
                                   "--conflicts-with <PREFERENCE_ID>", "--supersedes <PREFERENCE_ID>"})},
      {{"preferences", "list"},
       "List preferences.",
       {"--scope <SCOPE>", "--domain <DOMAIN>", "--surface <SURFACE>", "--tool <TOOL>", "--status <STATUS>",
        "--min-confidence <N> [default: 0]", "--limit <N> [default: 100]"}},
      {{"preferences", "resolve"},
       "Resolve effective preferences for the current work context.",
       {"--actor <TYPE:ID>", "--surface <SURFACE>", "--tool <TOOL>", "--action <ACTION>", "--target <TYPE:ID>",
        "--current-instruction-ref <REF>", "--include-evidence"}},
      {{"preferences", "get"}, "Fetch a preference.", {"<ID> Job or capture id to inspect."}},
      {{"preferences", "confirm"}, "Confirm a preference.", with_write_context_entries({"<PREFERENCE_ID>"})},
      {{"preferences", "revoke"},
       "Revoke a preference.",
       with_write_context_entries({"<PREFERENCE_ID>", "--reason <TEXT>", "--confirm"})},
      {{"preferences", "evidence"}, "List preference evidence.", {"<ID> Job or capture id to inspect."}},
  };
  expect_leaf_entries(cases);
}

// Prepends the group word so callers pass only the subcommand and its options. The words are then
// parsed as the Preferences family. The vector is taken by value, so the insert never touches the
// caller's list.
PreferenceCommands prefs(std::vector<std::string> words) {
  words.insert(words.begin(), "preferences");
  return parsed_family<Commands::Preferences>(std::move(words));
}

// With only the two required options, every optional field stays unset. The help defaults land in
// the record instead: string, need, 1 and append_evidence. The vector options start empty and the
// agent write context is blank.
TEST(PreferencesGrammar, SetHoldsDefaultsAndKeepsBothValues) {
  const auto set = std::get<PreferenceCommands::Set>(prefs({"set", "--scope", "global", "--key", "tone"}).choice).args;
  EXPECT_EQ(set.scope, "global");
  EXPECT_EQ(set.key, "tone");
  EXPECT_FALSE(set.value || set.value_json || set.enforcement || set.sensitivity || set.status ||
               set.confirmation_state || set.source_type || set.source_id || set.stale_at);
  EXPECT_EQ(set.value_type, "string");
  EXPECT_EQ(set.polarity, "need");
  EXPECT_EQ(set.confidence, 1.0);
  EXPECT_EQ(set.update_rule, "append_evidence");
  EXPECT_TRUE(set.surface.empty() && set.applies_to_tools.empty() && set.conflicts_with.empty() &&
              set.supersedes.empty());
  EXPECT_FALSE(set.agent.actor || set.agent.idempotency_key || set.agent.preference_snapshot_id);

  // "--scope=" and "--key=" give empty strings, which still satisfy the required options. --value
  // and --value-json are not exclusive: both are kept. Repeated --surface and --applies-to-tools
  // append in order and commas are not split, so "email,chat" stays one element beside "docs".
  const auto both = std::get<PreferenceCommands::Set>(
                        prefs({"set", "--scope=", "--key=", "--value", "formal", "--value-json", "42", "--surface",
                               "email,chat", "--surface", "docs", "--applies-to-tools", "a", "--applies-to-tools", "b",
                               "--confidence", "0.25", "--idempotency-key", "k"})
                            .choice)
                        .args;
  EXPECT_EQ(both.scope, "");
  EXPECT_EQ(both.value, std::optional<std::string>("formal"));
  EXPECT_EQ(both.value_json, std::optional<std::string>("42"));
  EXPECT_EQ(both.surface, (std::vector<std::string>{"email,chat", "docs"}));
  EXPECT_EQ(both.applies_to_tools, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(both.confidence, 0.25);
  EXPECT_EQ(both.agent.idempotency_key, std::optional<std::string>("k"));
}

// The lambda always uses the attached "--confidence=value" form, so a leading minus is read as
// part of the value. Checking the parsed double shows that no range limit is applied.
TEST(PreferencesGrammar, ConfidenceIsADecimalWithoutRange) {
  const auto conf = [](std::string value) {
    return std::get<PreferenceCommands::Set>(
               prefs({"set", "--scope", "s", "--key", "k", "--confidence=" + value}).choice)
        .args.confidence;
  };
  EXPECT_EQ(conf("2.5"), 2.5);
  EXPECT_EQ(conf("-0.5"), -0.5);
  // NaN is a valid double, so it passes the parse unchanged.
  EXPECT_TRUE(std::isnan(conf("NaN")));
  // A word that is not a number is refused with InvalidValue rather than mapped to a level.
  EXPECT_EQ(parse_error_kind({"preferences", "set", "--scope", "s", "--key", "k", "--confidence", "high"}),
            ErrorKind::InvalidValue);
  // Passed as a separate word, "-0.5" is taken for an option instead of a value, so the parse
  // reports NoValue. Only the attached form above accepts negatives.
  EXPECT_EQ(parse_error_kind({"preferences", "set", "--scope", "s", "--key", "k", "--confidence", "-0.5"}),
            ErrorKind::NoValue);
  // list's --min-confidence is parsed as a decimal the same way.
  const auto list = std::get<PreferenceCommands::List>(prefs({"list", "--min-confidence", "0.75"}).choice).args;
  EXPECT_EQ(list.min_confidence, 0.75);
}

TEST(PreferencesGrammar, ListAndResolveRecords) {
  // A bare list leaves every single-valued filter unset and the status list empty. It uses
  // min_confidence 0 and limit 100, matching the help defaults.
  const auto list = std::get<PreferenceCommands::List>(prefs({"list"}).choice).args;
  EXPECT_FALSE(list.scope || list.domain || list.surface || list.tool);
  EXPECT_TRUE(list.status.empty());
  EXPECT_EQ(list.min_confidence, 0.0);
  EXPECT_EQ(list.limit, 100u);
  // --status repeats and appends, keeping "a,b" as one element. A limit of 0 is accepted as an
  // ordinary value.
  const auto filtered = std::get<PreferenceCommands::List>(
                            prefs({"list", "--status", "active", "--status", "a,b", "--limit", "0"}).choice)
                            .args;
  EXPECT_EQ(filtered.status, (std::vector<std::string>{"active", "a,b"}));
  EXPECT_EQ(filtered.limit, 0u);

  // "nocolon" for --actor shows the TYPE:ID shape is not checked at parse time. Repeated --tool
  // fills the tools vector, and --target and --current-instruction-ref each fill their own vector.
  const auto resolve = std::get<PreferenceCommands::Resolve>(
                           prefs({"resolve", "--actor", "nocolon", "--surface", "email", "--tool", "t1", "--tool", "t2",
                                  "--target", "project:x", "--current-instruction-ref", "r1", "--include-evidence"})
                               .choice)
                           .args;
  EXPECT_EQ(resolve.actor, "nocolon");
  EXPECT_EQ(resolve.surface, "email");
  EXPECT_EQ(resolve.tools, (std::vector<std::string>{"t1", "t2"}));
  // --action was not given, so it stays unset.
  EXPECT_FALSE(resolve.action);
  EXPECT_EQ(resolve.targets, std::vector<std::string>{"project:x"});
  EXPECT_EQ(resolve.current_instruction_refs, std::vector<std::string>{"r1"});
  EXPECT_TRUE(resolve.include_evidence);
}

TEST(PreferencesGrammar, IdCommandsAndTheirWriteContext) {
  EXPECT_EQ(std::get<PreferenceCommands::Get>(prefs({"get", "P1"}).choice).args.id, "P1");
  EXPECT_EQ(std::get<PreferenceCommands::Evidence>(prefs({"evidence", "P2"}).choice).args.id, "P2");
  // confirm carries the agent write context, which stays empty when no write-context option is
  // passed.
  const auto confirm = std::get<PreferenceCommands::Confirm>(prefs({"confirm", "P3"}).choice).args;
  EXPECT_EQ(confirm.id, "P3");
  EXPECT_FALSE(confirm.agent.actor);
  // Without --reason or --confirm, revoke still parses: the parser does not insist on
  // confirmation.
  const auto revoke = std::get<PreferenceCommands::Revoke>(prefs({"revoke", "P4"}).choice).args;
  EXPECT_FALSE(revoke.reason);
  EXPECT_FALSE(revoke.confirm);
  // --actor goes into agent.actor alongside revoke's own fields.
  const auto revoked = std::get<PreferenceCommands::Revoke>(
                           prefs({"revoke", "P4", "--reason", "old", "--confirm", "--actor", "agent:x"}).choice)
                           .args;
  EXPECT_EQ(revoked.reason, std::optional<std::string>("old"));
  EXPECT_TRUE(revoked.confirm);
  EXPECT_EQ(revoked.agent.actor, std::optional<std::string>("agent:x"));
}

TEST(PreferencesGrammar, RefusedCommandLines) {
  // Each pair is a full command line and the error kind it must yield. A bare group shows help,
  // but adding --json turns that into MissingSubcommand. resolve needs both --actor and --surface
  // and has no write context, so --idempotency-key is unknown. list's --surface is single-valued
  // and refuses a repeat, while set's --surface accepts one. A second --confirm on revoke is
  // refused.
  const std::vector<std::pair<std::vector<std::string>, ErrorKind>> cases = {
      {{"preferences"}, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"preferences", "--json"}, ErrorKind::MissingSubcommand},
      {{"preferences", "sett"}, ErrorKind::InvalidSubcommand},
      {{"preferences", "set", "--key", "k"}, ErrorKind::MissingRequiredArgument},
      {{"preferences", "set", "--scope", "s"}, ErrorKind::MissingRequiredArgument},
      {{"preferences", "set", "--scope", "s", "--key", "k", "--value", "a", "--value", "b"},
       ErrorKind::UsedMultipleTimes},
      {{"preferences", "resolve", "--surface", "email"}, ErrorKind::MissingRequiredArgument},
      {{"preferences", "resolve", "--actor", "a:b"}, ErrorKind::MissingRequiredArgument},
      {{"preferences", "resolve", "--actor", "a:b", "--surface", "x", "--idempotency-key", "k"},
       ErrorKind::UnknownArgument},
      {{"preferences", "resolve", "--actor", "a:b", "--surface", "x", "--include-evidence=true"},
       ErrorKind::UnexpectedValue},
      {{"preferences", "list", "--surface", "a", "--surface", "b"}, ErrorKind::UsedMultipleTimes},
      {{"preferences", "list", "--offset", "1"}, ErrorKind::UnknownArgument},
      {{"preferences", "list", "--limit=-1"}, ErrorKind::InvalidValue},
      {{"preferences", "list", "--limit", "1.5"}, ErrorKind::InvalidValue},
      {{"preferences", "list", "--actor", "a:b"}, ErrorKind::UnknownArgument},
      {{"preferences", "get"}, ErrorKind::MissingRequiredArgument},
      {{"preferences", "evidence", "P1", "--actor", "a:b"}, ErrorKind::UnknownArgument},
      {{"preferences", "confirm"}, ErrorKind::MissingRequiredArgument},
      {{"preferences", "revoke", "P1", "--confirm", "--confirm"}, ErrorKind::UsedMultipleTimes},
  };
  for (const auto& [words, kind] : cases) {
    // Prints the word list so a failing case can be told apart from the others in the loop.
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(parse_error_kind(words), kind);
  }
}

}  // namespace
