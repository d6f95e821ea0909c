// Grammar of `calendar`: help tables and parse edge cases.
#include <gtest/gtest.h>

#include "cli/root.hpp"
#include "grammar_support.hpp"

using namespace torv;
using grammar_test::command_help;
using grammar_test::parse_words;

namespace {

// Leaf about texts are empty. Required options are listed in the usage line after [OPTIONS] and
// also appear as entries. The events get id reuses the "Job or capture id to inspect." help text
// that jobs get shows.
TEST(CalendarGrammar, HelpListsEveryArgumentInOrder) {
  struct Case {
    std::vector<std::string_view> path;
    std::string usage;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {{"calendar", "events", "list"},
       "Usage: torv calendar events list [OPTIONS] --from <ISO_TIMESTAMP> --to <ISO_TIMESTAMP>",
       {"--from <ISO_TIMESTAMP>", "--to <ISO_TIMESTAMP>", "--include-attendees", "--limit <N> [default: 100]"}},
      {{"calendar", "events", "get"},
       "Usage: torv calendar events get [OPTIONS] <ID>",
       {"<ID> Job or capture id to inspect."}},
      {{"calendar", "events", "upsert"},
       "Usage: torv calendar events upsert [OPTIONS] --file <JSON_FILE>",
       {"--file <JSON_FILE>"}},
      {{"calendar", "meeting-prep"},
       "Usage: torv calendar meeting-prep [OPTIONS] <EVENT_ID>",
       {"<EVENT_ID>", "--refresh"}},
  };
  // path.back() labels each case, since the leaf names alone repeat across groups.
  for (const auto& c : cases) {
    const auto help = command_help(c.path);
    EXPECT_EQ(help.about, "") << c.path.back();
    EXPECT_EQ(help.usage, c.usage) << c.path.back();
    EXPECT_EQ(help.entries(), c.entries) << c.path.back();
  }
  EXPECT_EQ(command_help({"calendar"}).about, "Manage near-term calendar event context.");
}

// Prepends the two group words, then unwraps Calendar and Events, leaving the caller to pick the
// leaf. On failure it reports the parser text and returns a default value.
CalendarEventCommands events(std::vector<std::string> args) {
  args.insert(args.begin(), {"calendar", "events"});
  auto cli = parse_words(args);
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli) return {};
  const auto& set = std::get<Commands::Calendar>(cli->command.choice).command;
  return std::get<CalendarCommands::Events>(set.choice).command;
}

TEST(CalendarGrammar, FillsRecordsWithDefaults) {
  // Options may come in any order: --to is given before --from. limit falls back to 100 and
  // include_attendees to false.
  const auto list = std::get<CalendarEventCommands::List>(events({"list", "--to", "b", "--from", "a"}).choice).args;
  EXPECT_EQ(list.from_ts, "a");
  EXPECT_EQ(list.to_ts, "b");
  EXPECT_FALSE(list.include_attendees);
  EXPECT_EQ(list.limit, 100u);
  // Empty and whitespace-only timestamps pass through unchanged, and limit accepts 0 as its lowest
  // value.
  const auto zero = std::get<CalendarEventCommands::List>(
                        events({"list", "--from", "", "--to", " ", "--limit", "0", "--include-attendees"}).choice)
                        .args;
  EXPECT_EQ(zero.from_ts, "");
  EXPECT_EQ(zero.to_ts, " ");
  EXPECT_EQ(zero.limit, 0u);
  EXPECT_TRUE(zero.include_attendees);

  // The id keeps its inner space.
  EXPECT_EQ(std::get<CalendarEventCommands::Get>(events({"get", "e 1"}).choice).args.id, "e 1");
  // The file path is neither expanded nor checked for existence while parsing.
  EXPECT_EQ(std::get<CalendarEventCommands::Upsert>(events({"upsert", "--file", "~/missing.json"}).choice).args.file,
            "~/missing.json");
}

TEST(CalendarGrammar, RefusesMissingRequiredOptionsAndRepeats) {
  struct Refused {
    std::vector<std::string> args;
    cli::ErrorKind kind;
  };
  // A separate "-1" after --limit is not taken as its value and yields NoValue; the contacts
  // "--limit=-1" form gives InvalidValue instead. An empty --file is refused with InvalidValue,
  // although empty timestamps are accepted. Groups with no subcommand ask for help, unless --json
  // is present.
  const std::vector<Refused> cases = {
      {{"calendar", "events", "list", "--from", "a"}, cli::ErrorKind::MissingRequiredArgument},
      {{"calendar", "events", "list", "--from", "a", "--to", "b", "--limit", "-1"}, cli::ErrorKind::NoValue},
      {{"calendar", "events", "list", "--from", "a", "--to", "b", "--limit", "x"}, cli::ErrorKind::InvalidValue},
      {{"calendar", "events", "list", "--from", "a", "--from", "a", "--to", "b"}, cli::ErrorKind::UsedMultipleTimes},
      {{"calendar", "events", "upsert"}, cli::ErrorKind::MissingRequiredArgument},
      {{"calendar", "events", "upsert", "--file", ""}, cli::ErrorKind::InvalidValue},
      {{"calendar", "events", "get"}, cli::ErrorKind::MissingRequiredArgument},
      {{"calendar", "meeting-prep"}, cli::ErrorKind::MissingRequiredArgument},
      {{"calendar", "events"}, cli::ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"calendar", "events", "--json"}, cli::ErrorKind::MissingSubcommand},
      {{"calendar"}, cli::ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"calendar", "--json"}, cli::ErrorKind::MissingSubcommand},
  };
  for (const auto& c : cases) {
    auto cli = parse_words(c.args);
    ASSERT_FALSE(cli.has_value()) << c.args.back();
    EXPECT_EQ(cli.error().kind, c.kind) << c.args.back();
    // Every refusal in the table, whatever its kind, maps to exit code 2.
    EXPECT_EQ(cli.error().exit_code(), 2) << c.args.back();
  }
  // The missing-required message names the absent option together with its value name.
  auto missing_to = parse_words({"calendar", "events", "list", "--from", "a"});
  ASSERT_FALSE(missing_to.has_value());
  EXPECT_NE(missing_to.error().text.find("--to <ISO_TIMESTAMP>"), std::string::npos) << missing_to.error().text;
}

}  // namespace
