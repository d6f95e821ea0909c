// The `projects` grammar: every command's help against its declared
// options, and the parse of the edge cases that matter.
#include "grammar_support.hpp"

using namespace torv;
using namespace torv::grammar_test;
using cli::ErrorKind;

namespace {

// The rows fix the order of the projects subcommands in group help, with the built-in help row
// last.
TEST(ProjectsGrammar, GroupListsItsCommandsInOrder) {
  const auto help = command_help({"projects"});
  EXPECT_EQ(help.about, "Manage canonical projects.");
  EXPECT_EQ(help.commands, (std::vector<HelpRow>{
                               {"create", "Create a canonical project."},
                               {"list", "List canonical projects."},
                               {"get", "Fetch a canonical project."},
                               {"update", "Update a canonical project."},
                               {"archive", "Archive a canonical project."},
                               {"help", "Print this message or the help of the given subcommand(s)"},
                           }));
}

// create's "[TITLE]..." is an optional positional that takes any number of words. update and
// archive take a required "<PROJECT_ID>". Only the leaves passed through
// with_write_context_entries accept write-context options such as --actor.
TEST(ProjectsGrammar, EveryLeafShowsItsOptionsInOrder) {
  const std::vector<LeafEntries> cases = {
      {{"projects", "create"},
       "Create a canonical project.",
       with_write_context_entries({"[TITLE]...", "--summary <TEXT>", "--status <STATUS> [default: active]",
                                   "--visibility <VISIBILITY> [default: private]", "--tag <TAG>",
                                   "--source-type <TYPE>", "--source-id <ID>"})},
      {{"projects", "list"},
       "List canonical projects.",
       {"--status <STATUS>", "--visibility <VISIBILITY>", "--query <TEXT>", "--include-archived",
        "--limit <N> [default: 50]", "--offset <N> [default: 0]"}},
      {{"projects", "get"}, "Fetch a canonical project.", {"<ID> Job or capture id to inspect."}},
      {{"projects", "update"},
       "Update a canonical project.",
       with_write_context_entries({"<PROJECT_ID>", "--title <TITLE>", "--summary <TEXT>", "--status <STATUS>",
                                   "--visibility <VISIBILITY>", "--tag <TAG>"})},
      {{"projects", "archive"},
       "Archive a canonical project.",
       with_write_context_entries({"<PROJECT_ID>", "--confirm"})},
  };
  expect_leaf_entries(cases);
}

// Prepends "projects" and parses the words as the Projects family. The vector is a by-value copy,
// so the caller's list is untouched.
ProjectCommands projects(std::vector<std::string> words) {
  words.insert(words.begin(), "projects");
  return parsed_family<Commands::Projects>(std::move(words));
}

TEST(ProjectsGrammar, CreateGathersTitleWordsAndDefaults) {
  // No title words give an empty title vector, since the title is optional.
  const auto none = std::get<ProjectCommands::Create>(projects({"create"}).choice).args;
  EXPECT_TRUE(none.title.empty());
  // Positional words on either side of an option are gathered into one title list: "Board" and
  // "memo" around "--tag a,b". The tag value is kept whole, not split on the comma.
  const auto two = std::get<ProjectCommands::Create>(projects({"create", "Board", "--tag", "a,b", "memo"}).choice).args;
  EXPECT_EQ(two.title, (std::vector<std::string>{"Board", "memo"}));
  EXPECT_EQ(two.status, "active");
  EXPECT_EQ(two.visibility, "private");
  EXPECT_FALSE(two.summary || two.source_type || two.source_id);
  EXPECT_EQ(two.tags, std::vector<std::string>{"a,b"});
}

TEST(ProjectsGrammar, ListUpdateAndArchiveRecords) {
  // A bare list has empty status and visibility vectors, no query, and include_archived false. It
  // uses limit 50 and offset 0, as in help.
  const auto list = std::get<ProjectCommands::List>(projects({"list"}).choice).args;
  EXPECT_TRUE(list.status.empty() && list.visibility.empty());
  EXPECT_FALSE(list.query);
  EXPECT_FALSE(list.include_archived);
  EXPECT_EQ(list.limit, 50u);
  EXPECT_EQ(list.offset, 0u);
  // --status and --visibility repeat and append in order. A limit of 0 is accepted.
  const auto filters =
      std::get<ProjectCommands::List>(projects({"list", "--status", "active", "--status", "paused", "--visibility",
                                                "team", "--limit", "0", "--include-archived"})
                                          .choice)
          .args;
  EXPECT_EQ(filters.status, (std::vector<std::string>{"active", "paused"}));
  EXPECT_EQ(filters.visibility, std::vector<std::string>{"team"});
  EXPECT_EQ(filters.limit, 0u);
  EXPECT_TRUE(filters.include_archived);

  // update with only an id leaves every changeable field unset and tags empty. Nothing in the
  // parse requires at least one change.
  const auto update = std::get<ProjectCommands::Update>(projects({"update", "p1"}).choice).args;
  EXPECT_EQ(update.id, "p1");
  EXPECT_FALSE(update.title || update.summary || update.status || update.visibility);
  EXPECT_TRUE(update.tags.empty());

  // archive parses without --confirm, with confirm false. Any confirmation check is left to later
  // code.
  EXPECT_FALSE(std::get<ProjectCommands::Archive>(projects({"archive", "p1"}).choice).args.confirm);
  const auto archive =
      std::get<ProjectCommands::Archive>(projects({"archive", "p1", "--confirm", "--actor", "agent:x"}).choice).args;
  EXPECT_TRUE(archive.confirm);
  EXPECT_EQ(archive.agent.actor, std::optional<std::string>("agent:x"));
  // A slash inside an id is kept as is.
  EXPECT_EQ(std::get<ProjectCommands::Get>(projects({"get", "a/b"}).choice).args.id, "a/b");
}

TEST(ProjectsGrammar, RefusedCommandLines) {
  // Each pair is a command line and the error it must produce. Negative, fractional or non-numeric
  // --limit and --offset are refused because they are whole non-negative numbers. Flags such as
  // --include-archived and --confirm take no attached value. list and get have no write context,
  // so --actor and --idempotency-key are unknown. --tag exists only on create and update. create's
  // --status is single-valued.
  const std::vector<std::pair<std::vector<std::string>, ErrorKind>> cases = {
      {{"projects"}, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"projects", "archive"}, ErrorKind::MissingRequiredArgument},
      {{"projects", "update"}, ErrorKind::MissingRequiredArgument},
      {{"projects", "get"}, ErrorKind::MissingRequiredArgument},
      {{"projects", "list", "--limit=-1"}, ErrorKind::InvalidValue},
      {{"projects", "list", "--offset", "1.5"}, ErrorKind::InvalidValue},
      {{"projects", "list", "--limit", "many"}, ErrorKind::InvalidValue},
      {{"projects", "list", "--include-archived=yes"}, ErrorKind::UnexpectedValue},
      {{"projects", "list", "--actor", "a:b"}, ErrorKind::UnknownArgument},
      {{"projects", "list", "--tag", "x"}, ErrorKind::UnknownArgument},
      {{"projects", "get", "p1", "--idempotency-key", "k"}, ErrorKind::UnknownArgument},
      {{"projects", "create", "--status", "a", "--status", "b"}, ErrorKind::UsedMultipleTimes},
      {{"projects", "archive", "p1", "--confirm=true"}, ErrorKind::UnexpectedValue},
  };
  for (const auto& [words, kind] : cases) {
    // The trace shows which command line failed.
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(parse_error_kind(words), kind);
  }
}

}  // namespace
