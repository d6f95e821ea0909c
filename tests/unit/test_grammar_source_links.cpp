// The `source-links` grammar: every command's help against its declared
// options, and the parse of the edge cases that matter.
#include "grammar_support.hpp"

using namespace torv;
using namespace torv::grammar_test;
using cli::ErrorKind;

namespace {

// The rows fix the order of the source-links subcommands, with the built-in help row last.
TEST(SourceLinksGrammar, GroupListsItsCommandsInOrder) {
  const auto help = command_help({"source-links"});
  EXPECT_EQ(help.about, "Manage canonical provenance links.");
  EXPECT_EQ(help.commands, (std::vector<HelpRow>{
                               {"add", "Add a canonical source link."},
                               {"list", "List canonical source links."},
                               {"remove", "Remove a canonical source link."},
                               {"help", "Print this message or the help of the given subcommand(s)"},
                           }));
}

// add takes four required options plus optional --label and --url. remove takes a positional id.
// Both carry the write context, while list does not.
TEST(SourceLinksGrammar, EveryLeafShowsItsOptionsInOrder) {
  const std::vector<LeafEntries> cases = {
      {{"source-links", "add"},
       "Add a canonical source link.",
       with_write_context_entries({"--target-type <TYPE>", "--target-id <ID>", "--source-type <TYPE>",
                                   "--source-id <ID>", "--label <LABEL>", "--url <URL>"})},
      {{"source-links", "list"},
       "List canonical source links.",
       {"--target-type <TYPE>", "--target-id <ID>", "--include-removed", "--limit <N> [default: 100]",
        "--offset <N> [default: 0]"}},
      {{"source-links", "remove"},
       "Remove a canonical source link.",
       with_write_context_entries({"<SOURCE_LINK_ID>", "--confirm"})},
  };
  expect_leaf_entries(cases);
}

// Prepends "source-links" and parses the words as the SourceLinks family, working on a by-value
// copy.
SourceLinkCommands links(std::vector<std::string> words) {
  words.insert(words.begin(), "source-links");
  return parsed_family<Commands::SourceLinks>(std::move(words));
}

TEST(SourceLinksGrammar, Records) {
  // A bare list has no target filter, include_removed false, limit 100 and offset 0. A limit of 0
  // is accepted.
  const auto list = std::get<SourceLinkCommands::List>(links({"list"}).choice).args;
  EXPECT_FALSE(list.target_type || list.target_id);
  EXPECT_FALSE(list.include_removed);
  EXPECT_EQ(list.limit, 100u);
  EXPECT_EQ(list.offset, 0u);
  EXPECT_EQ(std::get<SourceLinkCommands::List>(links({"list", "--limit", "0"}).choice).args.limit, 0u);

  // Each required option given as "--name=" with nothing after still counts as present and stores
  // an empty string. An empty --label is stored as a present empty value, unlike the absent --url.
  const auto add =
      std::get<SourceLinkCommands::Add>(
          links({"add", "--target-type=", "--target-id=", "--source-type=", "--source-id=", "--label="}).choice)
          .args;
  EXPECT_EQ(add.target_type, "");
  EXPECT_EQ(add.source_id, "");
  EXPECT_EQ(add.label, std::optional<std::string>(""));
  EXPECT_FALSE(add.url);
  EXPECT_FALSE(add.agent.actor || add.agent.idempotency_key || add.agent.preference_snapshot_id);

  // "--" ends option parsing, so "-l1" becomes the id. Without it the same word is refused as an
  // unknown argument.
  const auto remove = std::get<SourceLinkCommands::Remove>(links({"remove", "--", "-l1"}).choice).args;
  EXPECT_EQ(remove.id, "-l1");
  EXPECT_FALSE(remove.confirm);
}

TEST(SourceLinksGrammar, RefusedCommandLines) {
  // The smallest accepted add line. After "source-links add", every two words are an option and
  // its value.
  const std::vector<std::string> full_add = {"source-links",  "add", "--target-type", "t", "--target-id", "i",
                                             "--source-type", "s",   "--source-id",   "j"};
  std::vector<std::pair<std::vector<std::string>, ErrorKind>> cases = {
      {{"source-links"}, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"source-links", "--json"}, ErrorKind::MissingSubcommand},
      {{"source-links", "add"}, ErrorKind::MissingRequiredArgument},
      {{"source-links", "remove"}, ErrorKind::MissingRequiredArgument},
      {{"source-links", "remove", "a", "b"}, ErrorKind::UnknownArgument},
      {{"source-links", "remove", "-l1"}, ErrorKind::UnknownArgument},
      {{"source-links", "list", "--actor", "a:b"}, ErrorKind::UnknownArgument},
      {{"source-links", "list", "--offset=-1"}, ErrorKind::InvalidValue},
      {{"source-links", "list", "--include-removed", "--include-removed"}, ErrorKind::UsedMultipleTimes},
      {{"source-links", "drop"}, ErrorKind::InvalidSubcommand},
  };
  // Each of the four required options left out in turn.
  for (std::size_t skip = 2; skip < full_add.size(); skip += 2) {
    // skip starts at 2 to step past the group and subcommand words. Each erase removes one option
    // together with its value, so skip 2, 4, 6 and 8 drop --target-type, --target-id,
    // --source-type and --source-id in turn.
    auto words = full_add;
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(skip),
                words.begin() + static_cast<std::ptrdiff_t>(skip) + 2);
    cases.push_back({words, ErrorKind::MissingRequiredArgument});
  }
  for (const auto& [words, kind] : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    // The trace names the failing line, including the four generated ones.
    EXPECT_EQ(parse_error_kind(words), kind);
  }
  // The untouched line must parse, so each refusal above comes only from the option that was
  // removed.
  EXPECT_TRUE(parse_words(full_add).has_value());
}

}  // namespace
