// Grammar of `search` and `ask`: help tables and parse edge cases.
#include <gtest/gtest.h>

#include "cli/root.hpp"
#include "grammar_support.hpp"

using namespace torv;
using grammar_test::parse_words;

namespace {

// Prepends "search" and parses the words. On failure it records a non-fatal failure showing the
// parser's error text and returns a default SearchArgs, so the calling test keeps running.
SearchArgs search(std::vector<std::string> args) {
  args.insert(args.begin(), "search");
  auto cli = parse_words(args);
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli) return {};
  return std::get<Commands::Search>(cli->command.choice).args;
}

// Unlike the group tables, these entries include each option's description. The top-k default
// appears as "[default: 10]". ask's help has only its variadic question.
TEST(SearchGrammar, HelpListsEveryArgumentInOrder) {
  const auto search_help = grammar_test::command_help({"search"});
  EXPECT_EQ(search_help.about, "Search velt knowledge.");
  EXPECT_EQ(search_help.entries(),
            (std::vector<std::string>{
                "[QUERY]... Search query text.",
                "--top-k <N> Maximum number of search results to return. [default: 10]",
                "-f, --filter <LABEL> Node label/type filter. May be repeated or comma-separated.",
                "--date-from <ISO_DATE> Restrict search to results on or after this date.",
                "--date-to <ISO_DATE> Restrict search to results on or before this date.",
            }));
  const auto ask_help = grammar_test::command_help({"ask"});
  EXPECT_EQ(ask_help.about, "Ask a question against the active velt.");
  EXPECT_EQ(ask_help.entries(), (std::vector<std::string>{"[QUESTION]... Question to ask."}));
}

TEST(SearchGrammar, FillsTheRecordWithDefaults) {
  // Free words form the query. Unset options give top_k 10, no filters and no dates.
  const SearchArgs a = search({"what", "changed", "today"});
  EXPECT_EQ(a.query, (std::vector<std::string>{"what", "changed", "today"}));
  EXPECT_EQ(a.top_k, 10u);
  EXPECT_TRUE(a.filters.empty());
  EXPECT_FALSE(a.date_from.has_value());
  EXPECT_FALSE(a.date_to.has_value());

  // An empty query is accepted.
  EXPECT_TRUE(search({}).query.empty());
  EXPECT_EQ(search({"x", "--top-k", "0"}).top_k, 0u);
  // top_k holds the full unsigned 64-bit range: 18446744073709551615 parses to UINT64_MAX. The
  // next value up is refused below.
  EXPECT_EQ(search({"x", "--top-k", "18446744073709551615"}).top_k, UINT64_MAX);
  // -f and --filter feed the same vector, and "org,place" is not split.
  EXPECT_EQ(search({"-f", "people", "--filter", "org,place"}).filters,
            (std::vector<std::string>{"people", "org,place"}));
  // Date values are stored raw: an empty string and a padded date both pass untrimmed and
  // unvalidated.
  const SearchArgs dates = search({"--date-from", "", "--date-to", " 2024-01-01 "});
  EXPECT_EQ(dates.date_from, std::optional<std::string>(""));
  EXPECT_EQ(dates.date_to, std::optional<std::string>(" 2024-01-01 "));

  // ask accepts no words, leaving the question empty, or several words kept in order.
  auto ask = parse_words({"ask"});
  ASSERT_TRUE(ask.has_value());
  EXPECT_TRUE(std::get<Commands::Ask>(ask->command.choice).args.question.empty());
  ask = parse_words({"ask", "what", "is", "due"});
  ASSERT_TRUE(ask.has_value());
  EXPECT_EQ(std::get<Commands::Ask>(ask->command.choice).args.question,
            (std::vector<std::string>{"what", "is", "due"}));
}

TEST(SearchGrammar, RefusesBadValuesAndRepeats) {
  // Each line must fail with exit code 2. A negative, fractional, textual, empty or out-of-range
  // --top-k is refused, and so are a repeated option (even with the same value) and a missing date
  // value. ask has no --top-k.
  const std::vector<std::vector<std::string>> refused = {
      {"search", "x", "--top-k", "-1"},
      {"search", "x", "--top-k=-1"},
      {"search", "x", "--top-k", "2.5"},
      {"search", "x", "--top-k", "ten"},
      {"search", "x", "--top-k", ""},
      {"search", "x", "--top-k", "18446744073709551616"},
      {"search", "x", "--top-k", "1", "--top-k", "2"},
      {"search", "x", "--date-from", "a", "--date-from", "a"},
      {"search", "x", "--date-to"},
      {"ask", "x", "--top-k", "1"},
  };
  for (const auto& args : refused) {
    auto cli = parse_words(args);
    // The message shows the last word of the failing line.
    ASSERT_FALSE(cli.has_value()) << args.back();
    EXPECT_EQ(cli.error().exit_code(), 2);
  }
}

}  // namespace
