// Grammar of `jobs` and `capture`: help tables and parse edge cases.
#include <gtest/gtest.h>

#include "cli/root.hpp"
#include "grammar_support.hpp"

using namespace torv;
using grammar_test::command_help;
using grammar_test::parse_words;

namespace {

// Each case gives a path, the expected about text and the expected entries in order. The text
// leaf's [TEXT]... marks an optional positional that can repeat.
TEST(CaptureGrammar, HelpListsEveryArgumentInOrder) {
  const std::vector<grammar_test::LeafEntries> cases = {
      {{"jobs", "get"}, "Fetch a job status by id.", {"<ID> Job or capture id to inspect."}},
      {{"capture", "text"},
       "Capture plain text into the selected velt.",
       {"[TEXT]... Text to capture.", "--instructions <TEXT> Capture instructions.",
        "--tag <TAG> Tag to attach to this capture; repeat or comma-separate."}},
      {{"capture", "file"},
       "Upload and capture one file through the capture pipeline.",
       {"<PATH> Path to the file to upload.", "--instructions <TEXT> Capture instructions.",
        "--tag <TAG> Tag to attach to this capture; repeat or comma-separate.",
        "--mime-type <MIME> Override the detected MIME type."}},
      {{"capture", "status"}, "Fetch capture processing status by id.", {"<ID> Job or capture id to inspect."}},
  };
  grammar_test::expect_leaf_entries(cases);
  EXPECT_EQ(command_help({"capture"}).about, "Inspect capture processing state.");
  EXPECT_EQ(command_help({"jobs"}).about, "Inspect queued or completed jobs.");
}

// Prepends "capture text" and unwraps the Capture and Text alternatives. On failure it reports the
// parser text and returns default args.
CaptureTextArgs text_args(std::vector<std::string> args) {
  args.insert(args.begin(), {"capture", "text"});
  auto cli = parse_words(args);
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli) return {};
  return std::get<CaptureCommands::Text>(std::get<Commands::Capture>(cli->command.choice).command.choice).args;
}

// Same as text_args, but for "capture file" and its File alternative.
CaptureFileArgs file_args(std::vector<std::string> args) {
  args.insert(args.begin(), {"capture", "file"});
  auto cli = parse_words(args);
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli) return {};
  return std::get<CaptureCommands::File>(std::get<Commands::Capture>(cli->command.choice).command.choice).args;
}

TEST(CaptureGrammar, FillsTextAndFileRecords) {
  // Positional words interleaved with --tag options still collect into text in their given order,
  // and tags keep their given order as well.
  const auto words = text_args({"call", "--tag", "#a, b", "Ann", "--tag", "A", "today"});
  EXPECT_EQ(words.text, (std::vector<std::string>{"call", "Ann", "today"}));
  EXPECT_EQ(words.tags, (std::vector<std::string>{"#a, b", "A"}));  // split later, not by the parser
  EXPECT_FALSE(words.instructions.has_value());

  // With no words given, text is an empty vector, and an empty --instructions is stored as
  // present.
  const auto empty = text_args({"--instructions", ""});
  EXPECT_TRUE(empty.text.empty());
  EXPECT_EQ(empty.instructions, std::optional<std::string>(""));

  const auto file = file_args({"~/notes.md", "--mime-type", " text/x-custom ", "--tag", "x"});
  EXPECT_EQ(file.path, "~/notes.md");  // expanded by the executor
  // The MIME override keeps its surrounding spaces.
  EXPECT_EQ(file.mime_type, std::optional<std::string>(" text/x-custom "));
  EXPECT_EQ(file.tags, std::vector<std::string>{"x"});
  EXPECT_FALSE(file.instructions.has_value());
  // No file-system check happens at parse time: a path that does not exist parses.
  EXPECT_EQ(file_args({"/no/such/file"}).path, "/no/such/file");

  // An id containing a slash is kept whole.
  auto status = parse_words({"capture", "status", "a/b"});
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(
      std::get<CaptureCommands::Status>(std::get<Commands::Capture>(status->command.choice).command.choice).args.id,
      "a/b");
  auto job = parse_words({"jobs", "get", "j1"});
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(std::get<JobCommands::Get>(std::get<Commands::Jobs>(job->command.choice).command.choice).args.id, "j1");
}

TEST(CaptureGrammar, RefusesMissingEmptyAndRepeatedValues) {
  // Each of these fails: a missing or empty file path, a repeated single-value option, --tag with
  // no value, a missing or extra id, --mime-type on the text leaf, which declares no such option,
  // and an unknown subcommand.
  const std::vector<std::vector<std::string>> refused = {
      {"capture", "file"},
      {"capture", "file", ""},
      {"capture", "file", "a", "--mime-type", "x", "--mime-type", "y"},
      {"capture", "text", "x", "--instructions", "a", "--instructions", "b"},
      {"capture", "text", "x", "--tag"},
      {"capture", "status"},
      {"capture", "status", "a", "b"},
      {"jobs", "get"},
      {"capture", "text", "--mime-type", "x"},
      {"capture", "unknown"},
  };
  for (const auto& args : refused) {
    auto cli = parse_words(args);
    ASSERT_FALSE(cli.has_value()) << args.back();
    // Every refusal here maps to exit code 2.
    EXPECT_EQ(cli.error().exit_code(), 2) << args.back();
  }
}

TEST(CaptureGrammar, GroupsNeedASubcommand) {
  // A bare group asks for help; with --json present the same gap is reported as MissingSubcommand.
  for (const std::string group : {"capture", "jobs"}) {
    auto alone = parse_words({group});
    ASSERT_FALSE(alone.has_value());
    EXPECT_EQ(alone.error().kind, cli::ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand);
    auto with_global = parse_words({group, "--json"});
    ASSERT_FALSE(with_global.has_value());
    EXPECT_EQ(with_global.error().kind, cli::ErrorKind::MissingSubcommand);
  }
}

}  // namespace
