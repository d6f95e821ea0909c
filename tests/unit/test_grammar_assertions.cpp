// Grammar of `torv assertions`: every leaf's help against the written table,
// the record shared by merge and attach, and the parse cases that matter.
#include <gtest/gtest.h>

#include "grammar_support.hpp"

using namespace torv;
using namespace torv::grammar_test;
using cli::ErrorKind;

namespace {

// Merge and attach share this one list, so their help must match entry for entry.
std::vector<std::string> merge_entries() {
  return with_write_context_entries(
      {"<ASSERTION_ID>", "--target-project-id <PROJECT_ID>", "--merge-mode <MODE> [default: attach_only]",
       "--title <TITLE>", "--summary <TEXT>", "--status <STATUS>", "--visibility <VISIBILITY>", "--reason <TEXT>"});
}

// Each row gives a command path, its about text and its help entries. Row order is also the order
// the group help must list its commands (see GroupListsItsCommandsInOrder).
const std::vector<LeafEntries>& leaves() {
  static const std::vector<LeafEntries> rows = {
      {{"assertions", "list"},
       "List assertions awaiting or past review.",
       {"--kind <KIND> [default: project]", "--status <STATUS>", "--project-id <PROJECT_ID>",
        "--limit <N> [default: 50]", "--offset <N> [default: 0]"}},
      {{"assertions", "get"}, "Fetch an assertion.", {"<ID> Job or capture id to inspect."}},
      {{"assertions", "confirm"},
       "Confirm a project assertion as a new project.",
       with_write_context_entries({"<ASSERTION_ID>", "--project-id <PROJECT_ID>", "--title <TITLE>", "--summary <TEXT>",
                                   "--status <STATUS>", "--visibility <VISIBILITY>", "--reason <TEXT>"})},
      {{"assertions", "deny"},
       "Deny a project assertion.",
       with_write_context_entries({"<ASSERTION_ID>", "--reason <TEXT>"})},
      {{"assertions", "merge"}, "Merge a project assertion into an existing project.", merge_entries()},
      {{"assertions", "attach"}, "Attach a project assertion to an existing project.", merge_entries()},
      {{"assertions", "delegate"},
       "Delegate assertion review.",
       with_write_context_entries({"<ASSERTION_ID>", "--to-agent <AGENT_ID>", "--to-user <USER_ID>", "--note <TEXT>"})},
  };
  return rows;
}

// expect_leaf_entries checks every row of the table against that leaf's help.
TEST(AssertionsGrammar, EveryLeafHelpMatchesItsTable) { expect_leaf_entries(leaves()); }

TEST(AssertionsGrammar, GroupListsItsCommandsInOrder) {
  const auto help = command_help({"assertions"});
  EXPECT_EQ(help.about, "Review inferred canonical record assertions.");
  EXPECT_EQ(help.commands, group_command_rows(leaves()));
  // A bare group asks for help, while a misspelled subcommand is refused as invalid.
  EXPECT_EQ(refusal({"assertions"}), ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand);
  EXPECT_EQ(refusal({"assertions", "attch"}), ErrorKind::InvalidSubcommand);
}

// Puts the words under "assertions" and returns the parsed alternative Alt, whose args the tests
// read.
template <class Alt>
Alt leaf(std::vector<std::string> words) {
  return parsed_leaf<Commands::Assertions, Alt>("assertions", std::move(words));
}

using Opt = std::optional<std::string>;
using List = std::vector<std::string>;
using S = AssertionCommands;

TEST(AssertionsGrammar, ListDefaultsAndRepeats) {
  const auto bare = leaf<S::List>({"list"}).args;
  EXPECT_EQ(bare.kind, "project");
  EXPECT_EQ(bare.status, List{});
  EXPECT_EQ(bare.project_id, Opt{});
  EXPECT_EQ(bare.limit, 50u);
  EXPECT_EQ(bare.offset, 0u);
  // "--kind=" sets an empty string instead of the default. Repeated --status values accumulate,
  // and "a,b" stays one item because commas are not split. A limit of 0 is accepted.
  const auto set = leaf<S::List>({"list", "--kind=", "--status", "a,b", "--status", "c", "--limit", "0"}).args;
  EXPECT_EQ(set.kind, "");
  EXPECT_EQ(set.status, (List{"a,b", "c"}));
  EXPECT_EQ(set.limit, 0u);
}

// Both subcommands parse into AssertionMergeArgs. The spaces around " P1 " are kept as given.
TEST(AssertionsGrammar, MergeAndAttachShareOneRecord) {
  const std::vector<std::string> rest = {"A1", "--target-project-id", " P1 ", "--title", "T"};
  auto merge_words = rest;
  merge_words.insert(merge_words.begin(), "merge");
  auto attach_words = rest;
  attach_words.insert(attach_words.begin(), "attach");
  const auto m = leaf<S::Merge>(merge_words).args;
  const auto a = leaf<S::Attach>(attach_words).args;
  for (const AssertionMergeArgs* r : {&m, &a}) {
    EXPECT_EQ(r->id, "A1");
    EXPECT_EQ(r->target_project_id, " P1 ");
    EXPECT_EQ(r->merge_mode, "attach_only");
    EXPECT_EQ(r->title, Opt{"T"});
    EXPECT_EQ(r->summary, Opt{});
  }
  // An explicit empty --merge-mode replaces the attach_only default.
  EXPECT_EQ(leaf<S::Attach>({"attach", "A1", "--target-project-id", "P", "--merge-mode", ""}).args.merge_mode, "");
}

TEST(AssertionsGrammar, ConfirmDenyDelegateGet) {
  // The write-context fields under agent are all unset when their flags are not given.
  const auto deny = leaf<S::Deny>({"deny", "A1"}).args;
  EXPECT_EQ(deny.reason, Opt{});
  EXPECT_EQ(deny.agent.actor, Opt{});
  EXPECT_EQ(deny.agent.idempotency_key, Opt{});
  EXPECT_EQ(deny.agent.preference_snapshot_id, Opt{});
  // An option placed before or after the positional id parses to the same values.
  const auto before = leaf<S::Deny>({"deny", "--reason", "dup", "A1"}).args;
  const auto after = leaf<S::Deny>({"deny", "A1", "--reason", "dup"}).args;
  EXPECT_EQ(before.id, after.id);
  EXPECT_EQ(before.reason, after.reason);

  const auto c = leaf<S::Confirm>({"confirm", "A1", "--status", "active", "--summary", "s"}).args;
  EXPECT_EQ(c.status, Opt{"active"});
  EXPECT_EQ(c.summary, Opt{"s"});
  EXPECT_EQ(c.project_id, Opt{});

  const auto d = leaf<S::Delegate>({"delegate", "A1"}).args;
  EXPECT_EQ(d.to_agent, Opt{});
  EXPECT_EQ(d.to_user, Opt{});
  EXPECT_EQ(leaf<S::Get>({"get", "A1"}).args.id, "A1");
}

TEST(AssertionsGrammar, RefusedCommandLines) {
  struct Case {
    std::vector<std::string> words;
    ErrorKind kind;
  };
  // Each case leaves out the group name, which is added before parsing. --status may repeat under
  // list but not under confirm or merge, and --offset=-3 is an invalid value rather than an
  // unknown argument.
  const std::vector<Case> cases = {
      {{"list", "--limit", "x"}, ErrorKind::InvalidValue},
      {{"list", "--offset=-3"}, ErrorKind::InvalidValue},
      {{"list", "--kind", "a", "--kind", "b"}, ErrorKind::UsedMultipleTimes},
      {{"list", "--reason", "r"}, ErrorKind::UnknownArgument},
      {{"get"}, ErrorKind::MissingRequiredArgument},
      {{"confirm"}, ErrorKind::MissingRequiredArgument},
      {{"confirm", "A1", "--target-project-id", "P1"}, ErrorKind::UnknownArgument},
      {{"confirm", "A1", "--status", "a", "--status", "b"}, ErrorKind::UsedMultipleTimes},
      {{"deny"}, ErrorKind::MissingRequiredArgument},
      {{"merge", "A1"}, ErrorKind::MissingRequiredArgument},
      {{"merge", "--target-project-id", "P1"}, ErrorKind::MissingRequiredArgument},
      {{"attach", "A1", "--title", "t"}, ErrorKind::MissingRequiredArgument},
      {{"merge", "A1", "--target-project-id", "P", "--status", "a", "--status", "b"}, ErrorKind::UsedMultipleTimes},
      {{"delegate"}, ErrorKind::MissingRequiredArgument},
      {{"delegate", "A1", "--to-contact", "c"}, ErrorKind::UnknownArgument},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "assertions");
    std::string line;
    // The words are joined into one line so that a failing case shows the command it ran.
    for (const auto& w : words) line += w + " ";
    EXPECT_EQ(refusal(words), c.kind) << line;
  }
}

}  // namespace
