// Grammar of `briefs`: help tables and parse edge cases.
#include <gtest/gtest.h>

#include "cli/root.hpp"
#include "grammar_support.hpp"

using namespace torv;
using grammar_test::command_help;
using grammar_test::parse_words;

namespace {

TEST(BriefsGrammar, HelpListsEveryArgumentInOrder) {
  struct Case {
    std::string_view command;
    std::string usage;
    std::vector<std::string> entries;
  };
  // No brief command has an about text or help texts: the help starts with
  // the usage line and lists value names only.
  const std::vector<Case> cases = {
      {"daily", "Usage: torv briefs daily [OPTIONS]", {"--date <YYYY-MM-DD>", "--refresh"}},
      {"project",
       "Usage: torv briefs project [OPTIONS] <PROJECT_ID>",
       {"<PROJECT_ID>", "--since <ISO_TIMESTAMP>", "--refresh"}},
      {"contact", "Usage: torv briefs contact [OPTIONS] <CONTACT_ID>", {"<CONTACT_ID>", "--refresh"}},
      {"meeting-prep", "Usage: torv briefs meeting-prep [OPTIONS] <EVENT_ID>", {"<EVENT_ID>", "--refresh"}},
      {"what-changed",
       "Usage: torv briefs what-changed [OPTIONS]",
       {"--since <ISO_TIMESTAMP>", "--scope <SCOPE> [default: velt]"}},
  };
  // Every brief leaf has an empty about text, while the briefs group itself has one (checked after
  // the loop).
  for (const auto& c : cases) {
    const auto help = command_help({"briefs", c.command});
    EXPECT_EQ(help.about, "") << c.command;
    EXPECT_EQ(help.usage, c.usage) << c.command;
    EXPECT_EQ(help.entries(), c.entries) << c.command;
  }
  EXPECT_EQ(command_help({"briefs"}).about, "Generate executive assistant briefs.");
}

// Prepends "briefs", parses, and returns the whole BriefCommands variant so that each test picks
// its own alternative. On failure it reports the parser text and returns a default value.
BriefCommands briefs(std::vector<std::string> args) {
  args.insert(args.begin(), "briefs");
  auto cli = parse_words(args);
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli) return {};
  return std::get<Commands::Briefs>(cli->command.choice).command;
}

TEST(BriefsGrammar, FillsRecordsWithDefaults) {
  // With no options given, date is absent and refresh is false.
  const auto daily = std::get<BriefCommands::Daily>(briefs({"daily"}).choice).args;
  EXPECT_FALSE(daily.date.has_value());
  EXPECT_FALSE(daily.refresh);
  // The date is kept as raw text: "next tuesday" is not checked against YYYY-MM-DD at parse time.
  const auto dated =
      std::get<BriefCommands::Daily>(briefs({"daily", "--date", "next tuesday", "--refresh"}).choice).args;
  EXPECT_EQ(dated.date, std::optional<std::string>("next tuesday"));
  EXPECT_TRUE(dated.refresh);

  // The id keeps its surrounding spaces, and an empty --since is present rather than absent.
  const auto project = std::get<BriefCommands::Project>(briefs({"project", " p1 ", "--since", ""}).choice).args;
  EXPECT_EQ(project.project_id, " p1 ");
  EXPECT_EQ(project.since, std::optional<std::string>(""));
  EXPECT_FALSE(project.refresh);

  const auto contact = std::get<BriefCommands::Contact>(briefs({"contact", "c1", "--refresh"}).choice).args;
  EXPECT_EQ(contact.contact_id, "c1");
  EXPECT_TRUE(contact.refresh);

  // scope defaults to "velt". An explicit empty --scope replaces the default instead of falling
  // back to it.
  const auto changed = std::get<BriefCommands::WhatChanged>(briefs({"what-changed"}).choice).args;
  EXPECT_FALSE(changed.since.has_value());
  EXPECT_EQ(changed.scope, "velt");
  EXPECT_EQ(std::get<BriefCommands::WhatChanged>(briefs({"what-changed", "--scope", ""}).choice).args.scope, "");

  // meeting-prep parses to equal BriefMeetingPrepArgs under both briefs and calendar. The
  // aggregate {"e1", true} gives the event id first, then the refresh flag.
  const auto prep = std::get<BriefCommands::MeetingPrep>(briefs({"meeting-prep", "e1", "--refresh"}).choice).args;
  auto calendar = parse_words({"calendar", "meeting-prep", "e1", "--refresh"});
  ASSERT_TRUE(calendar.has_value());
  const auto& calendar_set = std::get<Commands::Calendar>(calendar->command.choice).command;
  EXPECT_EQ(std::get<CalendarCommands::MeetingPrep>(calendar_set.choice).args, prep);
  EXPECT_EQ(prep, (BriefMeetingPrepArgs{"e1", true}));
}

TEST(BriefsGrammar, RefusesMissingIdsAndRepeats) {
  // Each of these fails: missing ids, a repeated flag or option, --scope with no value, a stray
  // positional word, and --since on contact, which declares no such option.
  const std::vector<std::vector<std::string>> refused = {
      {"briefs", "project"},
      {"briefs", "contact"},
      {"briefs", "meeting-prep"},
      {"briefs", "daily", "--refresh", "--refresh"},
      {"briefs", "daily", "--date", "a", "--date", "b"},
      {"briefs", "what-changed", "--scope"},
      {"briefs", "daily", "extra"},
      {"briefs", "contact", "c1", "--since", "x"},
  };
  for (const auto& args : refused) {
    auto cli = parse_words(args);
    ASSERT_FALSE(cli.has_value()) << args[1];
    // Every refused line maps to exit code 2; args[1] names the subcommand in the failure message.
    EXPECT_EQ(cli.error().exit_code(), 2) << args[1];
  }
  // A bare group asks for help; adding the global --json turns the same gap into
  // MissingSubcommand.
  auto alone = parse_words({"briefs"});
  ASSERT_FALSE(alone.has_value());
  EXPECT_EQ(alone.error().kind, cli::ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand);
  auto with_global = parse_words({"briefs", "--json"});
  ASSERT_FALSE(with_global.has_value());
  EXPECT_EQ(with_global.error().kind, cli::ErrorKind::MissingSubcommand);
}

}  // namespace
