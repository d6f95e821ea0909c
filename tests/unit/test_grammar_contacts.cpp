// The `contacts` grammar: the nested groups, every leaf's help against its
// declared options, and the parse of the edge cases that matter.
#include "grammar_support.hpp"

using namespace torv;
using namespace torv::grammar_test;
using cli::ErrorKind;

namespace {

// The help row that each group lists last, after its declared subcommands.
const HelpRow kHelpRow{"help", "Print this message or the help of the given subcommand(s)"};

// Each group has its own about text, or an empty one for people note. It lists its subcommands in
// declaration order, with help last, and it declares no arguments or options of its own.
TEST(ContactsGrammar, GroupsListTheirCommandsInOrder) {
  struct GroupCase {
    std::vector<std::string_view> path;
    std::string about;
    std::vector<HelpRow> commands;
  };
  const std::vector<GroupCase> cases = {
      {{"contacts"},
       "Manage executive assistant contacts.",
       {{"people", "Manage people contacts."},
        {"orgs", "Manage organization contacts."},
        {"links", "Manage contact source links."},
        {"open-loops", "List open loops by contact."},
        kHelpRow}},
      {{"contacts", "people"},
       "Manage people contacts.",
       {{"create", ""}, {"list", ""}, {"get", ""}, {"note", ""}, kHelpRow}},
      {{"contacts", "people", "note"}, "", {{"add", ""}, kHelpRow}},
      {{"contacts", "orgs"}, "Manage organization contacts.", {{"create", ""}, {"list", ""}, {"get", ""}, kHelpRow}},
      {{"contacts", "links"}, "Manage contact source links.", {{"add", ""}, kHelpRow}},
      {{"contacts", "open-loops"}, "List open loops by contact.", {{"list", ""}, kHelpRow}},
  };
  for (const auto& c : cases) {
    // The trace names the last path word so that a failing group can be identified.
    SCOPED_TRACE(std::string(c.path.back()));
    const auto help = command_help(c.path);
    EXPECT_EQ(help.about, c.about);
    EXPECT_EQ(help.commands, c.commands);
    EXPECT_TRUE(help.arguments.empty());
    EXPECT_TRUE(help.options.empty());
  }
}

TEST(ContactsGrammar, EveryLeafShowsItsOptionsInOrder) {
  // people list and orgs list show these same four entries, matching the shared record checked in
  // BothListCommandsShareOneRecord.
  const std::vector<std::string> list_entries = {"--query <TEXT>", "--open-loops", "--limit <N> [default: 50]",
                                                 "--offset <N> [default: 0]"};
  // The leaves of this family have no about text.
  const std::vector<LeafEntries> cases = {
      {{"contacts", "people", "create"},
       "",
       with_write_context_entries({"--name <NAME>", "--org <ORG_ID>", "--email <EMAIL>"})},
      {{"contacts", "people", "list"}, "", list_entries},
      {{"contacts", "people", "get"}, "", {"<PERSON_ID>", "--include <FIELDS>"}},
      {{"contacts", "people", "note", "add"},
       "",
       with_write_context_entries({"<PERSON_ID>", "--body <TEXT>", "--source-id <ID>"})},
      {{"contacts", "orgs", "create"}, "", with_write_context_entries({"--name <NAME>", "--domain <DOMAIN>"})},
      {{"contacts", "orgs", "list"}, "", list_entries},
      {{"contacts", "orgs", "get"}, "", {"<ID> Job or capture id to inspect."}},
      {{"contacts", "links", "add"},
       "",
       with_write_context_entries({"<CONTACT_ID>", "--source-type <TYPE>", "--source-id <ID>"})},
      {{"contacts", "open-loops", "list"}, "", {"--person <PERSON_ID>", "--org <ORG_ID>"}},
  };
  expect_leaf_entries(cases);
}

// Prepends "contacts" and hands the words to parsed_family with the Contacts alternative. people
// and orgs stack their own word on top, so people({"list"}) parses "contacts people list".
ContactCommands contacts(std::vector<std::string> words) {
  words.insert(words.begin(), "contacts");
  return parsed_family<Commands::Contacts>(std::move(words));
}

ContactPeopleCommands people(std::vector<std::string> words) {
  words.insert(words.begin(), "people");
  return std::get<ContactCommands::People>(contacts(std::move(words)).choice).command;
}

ContactOrgCommands orgs(std::vector<std::string> words) {
  words.insert(words.begin(), "orgs");
  return std::get<ContactCommands::Orgs>(contacts(std::move(words)).choice).command;
}

// The static_assert fails at compile time if the people and orgs list alternatives stop sharing
// one args type.
TEST(ContactsGrammar, BothListCommandsShareOneRecord) {
  const auto p = std::get<ContactPeopleCommands::List>(people({"list"}).choice).args;
  const auto o = std::get<ContactOrgCommands::List>(orgs({"list"}).choice).args;
  static_assert(std::is_same_v<decltype(p), decltype(o)>);
  // Both records carry the same defaults: no query, open_loops off, limit 50, offset 0.
  for (const auto& r : {p, o}) {
    EXPECT_FALSE(r.query);
    EXPECT_FALSE(r.open_loops);
    EXPECT_EQ(r.limit, 50u);
    EXPECT_EQ(r.offset, 0u);
  }
  EXPECT_TRUE(std::get<ContactOrgCommands::List>(orgs({"list", "--open-loops"}).choice).args.open_loops);
  // limit accepts 0 as its lowest value.
  EXPECT_EQ(std::get<ContactPeopleCommands::List>(people({"list", "--limit", "0"}).choice).args.limit, 0u);
}

TEST(ContactsGrammar, LeafRecordsAreReadLevelByLevel) {
  // The --include value stays one raw string; "notes,links" is not split at parse time.
  const auto get = std::get<ContactPeopleCommands::Get>(people({"get", "p1", "--include", "notes,links"}).choice).args;
  EXPECT_EQ(get.id, "p1");
  EXPECT_EQ(get.include, std::optional<std::string>("notes,links"));

  // note is a group of its own, so its record is reached through two unwraps: Note, then Add.
  const auto note_set =
      std::get<ContactPeopleCommands::Note>(people({"note", "add", "p1", "--body", "Met at the fair"}).choice);
  const auto note = std::get<ContactNoteCommands::Add>(note_set.command.choice).args;
  EXPECT_EQ(note.id, "p1");
  EXPECT_EQ(note.body, "Met at the fair");
  EXPECT_FALSE(note.source_id);
  // When no write-context option is given, every field of the agent sub-record stays empty.
  EXPECT_FALSE(note.agent.actor || note.agent.idempotency_key || note.agent.preference_snapshot_id);

  const auto person = std::get<ContactPeopleCommands::Create>(people({"create", "--name", "Ada"}).choice).args;
  EXPECT_EQ(person.name, "Ada");
  EXPECT_FALSE(person.org || person.email);

  // The --actor value "a:b" is stored verbatim in agent.actor, and the source type keeps its
  // surrounding spaces.
  const auto link_set = std::get<ContactCommands::Links>(
      contacts({"links", "add", "c1", "--source-type", " email ", "--source-id", "s1", "--actor", "a:b"}).choice);
  const auto link = std::get<ContactLinkCommands::Add>(link_set.command.choice).args;
  EXPECT_EQ(link.id, "c1");
  EXPECT_EQ(link.source_type, " email ");
  EXPECT_EQ(link.source_id, "s1");
  EXPECT_EQ(link.agent.actor, std::optional<std::string>("a:b"));

  // With no filters given, both the person and org filters stay absent.
  const auto loops_set = std::get<ContactCommands::OpenLoops>(contacts({"open-loops", "list"}).choice);
  const auto loops = std::get<ContactOpenLoopCommands::List>(loops_set.command.choice).args;
  EXPECT_FALSE(loops.person || loops.org);

  // For orgs, --domain is optional and stored when given.
  const auto org =
      std::get<ContactOrgCommands::Create>(orgs({"create", "--name", "Acme", "--domain", "acme.test"}).choice).args;
  EXPECT_EQ(org.domain, std::optional<std::string>("acme.test"));
  EXPECT_EQ(std::get<ContactOrgCommands::Get>(orgs({"get", "o1"}).choice).args.id, "o1");
}

TEST(ContactsGrammar, RefusedCommandLines) {
  using W = std::vector<std::string>;
  // Cases: every group given without a leaf asks for help, and --json turns that into
  // MissingSubcommand. note exists only under people, so under orgs it is an InvalidSubcommand.
  // create lacks --name, and note add or links add lack an id or a required option. orgs get
  // declares no --include. Negative, word and fractional counts are InvalidValue. The flag
  // --open-loops refuses an attached value. Write-context options are unknown on read leaves.
  const std::vector<std::pair<W, ErrorKind>> cases = {
      {{"contacts"}, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"contacts", "people"}, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"contacts", "people", "note"}, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"contacts", "orgs"}, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"contacts", "links"}, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"contacts", "open-loops"}, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"contacts", "people", "--json"}, ErrorKind::MissingSubcommand},
      {{"contacts", "orgs", "note"}, ErrorKind::InvalidSubcommand},
      {{"contacts", "people", "create", "--org", "o1"}, ErrorKind::MissingRequiredArgument},
      {{"contacts", "orgs", "create"}, ErrorKind::MissingRequiredArgument},
      {{"contacts", "people", "note", "add", "p1"}, ErrorKind::MissingRequiredArgument},
      {{"contacts", "people", "note", "add", "--body", "b"}, ErrorKind::MissingRequiredArgument},
      {{"contacts", "links", "add", "c1", "--source-type", "email"}, ErrorKind::MissingRequiredArgument},
      {{"contacts", "links", "add", "--source-type", "email", "--source-id", "s"}, ErrorKind::MissingRequiredArgument},
      {{"contacts", "people", "get"}, ErrorKind::MissingRequiredArgument},
      {{"contacts", "orgs", "get"}, ErrorKind::MissingRequiredArgument},
      {{"contacts", "orgs", "get", "o1", "--include", "x"}, ErrorKind::UnknownArgument},
      {{"contacts", "people", "list", "--limit=-1"}, ErrorKind::InvalidValue},
      {{"contacts", "people", "list", "--limit", "ten"}, ErrorKind::InvalidValue},
      {{"contacts", "orgs", "list", "--offset", "0.5"}, ErrorKind::InvalidValue},
      {{"contacts", "people", "list", "--open-loops=1"}, ErrorKind::UnexpectedValue},
      {{"contacts", "people", "list", "--actor", "a:b"}, ErrorKind::UnknownArgument},
      {{"contacts", "people", "get", "p1", "--actor", "a:b"}, ErrorKind::UnknownArgument},
      {{"contacts", "open-loops", "list", "--idempotency-key", "k"}, ErrorKind::UnknownArgument},
  };
  // Only the error kind is compared here; the words are printed as the trace so that a failing
  // case can be identified.
  for (const auto& [words, kind] : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(parse_error_kind(words), kind);
  }
  // Positive controls: each write-context option parses on at least one write leaf, which
  // contrasts with the refusals on read leaves above.
  for (const W& ok : {W{"contacts", "people", "create", "--name", "n", "--idempotency-key", "k"},
                      W{"contacts", "people", "note", "add", "p", "--body", "b", "--preference-snapshot-id", "s"},
                      W{"contacts", "orgs", "create", "--name", "n", "--actor", "a:b"},
                      W{"contacts", "links", "add", "c", "--source-type", "t", "--source-id", "i", "--actor", "a:b"}})
    EXPECT_TRUE(parse_words(ok).has_value()) << ::testing::PrintToString(ok);
}

}  // namespace
