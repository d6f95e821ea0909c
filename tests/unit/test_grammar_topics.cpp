// Grammar of the `topics` commands: help tables and parse edge cases.
#include <gtest/gtest.h>

#include "cli/root.hpp"
#include "grammar_support.hpp"

using namespace torv;
using grammar_test::parse_words;

namespace {

// Prepends "topics", parses, and digs the Alt alternative out of the Topics command. On a parse
// failure it records a non-fatal failure carrying the parser's text and returns default args, so
// the test goes on. If the parse yields another alternative, std::get throws
// std::bad_variant_access. The return type comes from Alt{}.args, so Alt must be
// default-constructible.
template <class Alt>
decltype(Alt{}.args) topics(std::vector<std::string> args) {
  args.insert(args.begin(), "topics");
  auto cli = parse_words(args);
  // The ternary reads error() only when the parse failed.
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli) return {};
  return std::get<Alt>(std::get<Commands::Topics>(cli->command.choice).command.choice).args;
}

// The entries that query and activity share, in help order. Query's own entries follow them.
const std::vector<std::string> kCommonEntries = {
    "-t, --topic <TOPIC> Topic token to retrieve. May be repeated or comma-separated.",
    "--match <MODE> Whether any or all provided topics must match. [default: any] [possible values: any, all]",
    "--exclude-node-type <TYPE> Node type to exclude. May be repeated or comma-separated.",
    "--since <ISO_DATE> Start of topic activity window.",
    "--until <ISO_DATE> End of topic activity window.",
};

TEST(TopicsGrammar, HelpListsEveryOptionInOrder) {
  const auto group = grammar_test::command_help({"topics"});
  EXPECT_EQ(group.about, "Retrieve topic-linked knowledge and activity.");

  // The expected query help is this copy plus query's own four entries appended. The vectors are
  // compared whole, so order counts.
  auto query_expected = kCommonEntries;
  query_expected.insert(
      query_expected.end(),
      {"--limit <N> Maximum number of topic snippets to return. [default: 25]",
       "--offset <N> Number of topic snippets to skip. [default: 0]",
       "--sort <ORDER> Sort topic snippets by relevance or recency. [default: relevance] [possible values: "
       "relevance, recent]",
       "--recent Shortcut for --sort recent."});
  const auto query = grammar_test::command_help({"topics", "query"});
  EXPECT_EQ(query.about, "Query topic-linked snippets.");
  EXPECT_EQ(query.entries(), query_expected);

  const auto activity = grammar_test::command_help({"topics", "activity"});
  EXPECT_EQ(activity.about, "Summarize topic-linked activity.");
  EXPECT_EQ(activity.entries(), kCommonEntries);
}

// Defaults: no topics, match any, limit 25, offset 0, sort by relevance, `--recent` off.
TEST(TopicsGrammar, QueryDefaultsAndSortFlags) {
  const TopicQueryArgs d = topics<TopicCommands::Query>({"query"});
  EXPECT_TRUE(d.common.topics.empty());
  EXPECT_EQ(d.common.match_mode, TopicMatchMode::Any);
  EXPECT_EQ(d.limit, 25u);
  EXPECT_EQ(d.offset, 0u);
  EXPECT_EQ(d.sort, TopicSortOrder::Relevance);
  EXPECT_FALSE(d.recent);

  // `--sort recent` and `--recent` together are accepted, and each is recorded on its own field. A
  // limit of 0 is accepted.
  const TopicQueryArgs both = topics<TopicCommands::Query>({"query", "--sort", "recent", "--recent", "--limit", "0"});
  EXPECT_EQ(both.sort, TopicSortOrder::Recent);
  EXPECT_TRUE(both.recent);
  EXPECT_EQ(both.limit, 0u);

  // Topic values are not split on commas at parse time, so "a, b" stays one element.
  // `--exclude-node-types` is accepted, and its value joins those of `--exclude-node-type` in
  // order. `--since " "` is kept as a single space.
  const TopicQueryArgs sel =
      topics<TopicCommands::Query>({"query", "-t", "a, b", "--topic", "a", "--match", "all", "--exclude-node-types",
                                    "Task", "--exclude-node-type", "Note", "--since", " ", "--offset", "5"});
  EXPECT_EQ(sel.common.topics, (std::vector<std::string>{"a, b", "a"}));
  EXPECT_EQ(sel.common.match_mode, TopicMatchMode::All);
  EXPECT_EQ(sel.common.exclude_node_types, (std::vector<std::string>{"Task", "Note"}));
  EXPECT_EQ(sel.common.since, std::optional<std::string>(" "));
  EXPECT_FALSE(sel.common.until.has_value());
  EXPECT_EQ(sel.offset, 5u);

  // Activity shares the common arguments and their match default.
  const TopicActivityArgs act = topics<TopicCommands::Activity>({"activity", "-t", "x", "--until", "2024"});
  EXPECT_EQ(act.common.topics, (std::vector<std::string>{"x"}));
  EXPECT_EQ(act.common.match_mode, TopicMatchMode::Any);
  EXPECT_EQ(act.common.until, std::optional<std::string>("2024"));
}

// Enum values are case-sensitive. `--limit=-1` is an invalid value. The flag `--recent` and
// single-value options such as `--since` refuse repeats, and activity has no `--limit`. Every
// refusal exits with code 2.
TEST(TopicsGrammar, ParseErrors) {
  struct Case {
    std::vector<std::string> args;
    cli::ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {{"topics", "query", "--sort", "Recent"}, cli::ErrorKind::InvalidValue},
      {{"topics", "query", "--match", "ALL"}, cli::ErrorKind::InvalidValue},
      {{"topics", "query", "--limit=-1"}, cli::ErrorKind::InvalidValue},
      {{"topics", "query", "--recent", "--recent"}, cli::ErrorKind::UsedMultipleTimes},
      {{"topics", "query", "--since", "a", "--since", "b"}, cli::ErrorKind::UsedMultipleTimes},
      {{"topics", "activity", "--limit", "3"}, cli::ErrorKind::UnknownArgument},
      {{"topics"}, cli::ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"topics", "--json"}, cli::ErrorKind::MissingSubcommand},
  };
  for (const auto& c : cases) {
    auto cli = parse_words(c.args);
    // ASSERT stops at the first line that parses, since error() would then be read on a success.
    // The last word names the case.
    ASSERT_FALSE(cli.has_value()) << c.args.back();
    EXPECT_EQ(cli.error().kind, c.kind) << c.args.back();
    EXPECT_EQ(cli.error().exit_code(), 2);
  }
}

}  // namespace
