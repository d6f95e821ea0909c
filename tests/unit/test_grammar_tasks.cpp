// Grammar of `torv tasks`: every leaf's help against the written table, and
// the parse cases that matter (defaults, kinds, repeats, refusals).
#include <gtest/gtest.h>

#include "grammar_support.hpp"

using namespace torv;
using namespace torv::grammar_test;
using cli::ErrorKind;

namespace {

// The table that every help check in this file reads: each row holds a leaf's words, its about
// line and its help entries in display order. It is a function-local static, so it is built once
// and the returned reference stays valid. The row order is asserted too, since the group test
// builds its expected command rows from this vector. Write leaves pass their own entries through
// with_write_context_entries, and the parse tests below show those leaves accepting `--actor`.
const std::vector<LeafEntries>& task_leaves() {
  static const std::vector<LeafEntries> leaves = {
      {{"tasks", "create"},
       "Create an assistant task.",
       with_write_context_entries(
           {"[TITLE]... Task title.", "--description <TEXT>", "--status <STATUS> [default: backlog]",
            "--priority <PRIORITY> [default: normal]", "--project-id <PROJECT_ID>", "--due-at <ISO_TIMESTAMP>",
            "--start-at <ISO_TIMESTAMP>", "--timezone <TZ>", "--recurrence <RRULE_OR_JSON>",
            "--assignee-user-id <USER_ID>", "--visibility <VISIBILITY> [default: private]",
            "--stale-at <ISO_TIMESTAMP>", "--tag <TAG>", "--source-type <TYPE>", "--source-id <ID>"})},
      {{"tasks", "list"},
       "List assistant tasks.",
       {"--status <STATUS>", "--due-before <ISO_TIMESTAMP>", "--due-after <ISO_TIMESTAMP>",
        "--stale-before <ISO_TIMESTAMP>", "--project-id <PROJECT_ID>", "--assignee-user-id <USER_ID>", "--tag <TAG>",
        "--limit <N> [default: 50]", "--offset <N> [default: 0]"}},
      {{"tasks", "get"}, "Fetch an assistant task.", {"<ID> Job or capture id to inspect."}},
      {{"tasks", "update"},
       "Update an assistant task.",
       with_write_context_entries({"<TASK_ID>", "--title <TITLE>", "--description <TEXT>", "--status <STATUS>",
                                   "--priority <PRIORITY>", "--project-id <PROJECT_ID>", "--due-at <ISO_TIMESTAMP>",
                                   "--start-at <ISO_TIMESTAMP>", "--timezone <TZ>", "--recurrence <RRULE_OR_JSON>",
                                   "--assignee-user-id <USER_ID>", "--stale-at <ISO_TIMESTAMP>", "--tag <TAG>"})},
      {{"tasks", "complete"},
       "Complete an assistant task.",
       with_write_context_entries({"<TASK_ID>", "--note <TEXT>"})},
      {{"tasks", "delegate"},
       "Delegate an assistant task.",
       with_write_context_entries({"<TASK_ID>", "--to-agent <AGENT_ID>", "--to-user <USER_ID>",
                                   "--to-contact <CONTACT_ID>", "--note <TEXT>"})},
      {{"tasks", "attach-source"},
       "Attach a source reference to a task.",
       with_write_context_entries(
           {"<TASK_ID>", "--source-type <TYPE>", "--source-id <ID>", "--span-start <N>", "--span-end <N>"})},
  };
  return leaves;
}

// expect_leaf_entries walks every row, so a new leaf is covered by adding a row to task_leaves.
TEST(TasksGrammar, EveryLeafHelpMatchesItsTable) { expect_leaf_entries(task_leaves()); }

TEST(TasksGrammar, GroupListsItsCommandsInOrder) {
  const auto help = command_help({"tasks"});
  EXPECT_EQ(help.about, "Manage executive assistant tasks.");
  EXPECT_EQ(help.commands, group_command_rows(task_leaves()));
  // A bare group shows help, but a group given only an option is refused as a missing subcommand.
  EXPECT_EQ(refusal({"tasks"}), ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand);
  EXPECT_EQ(refusal({"tasks", "--json"}), ErrorKind::MissingSubcommand);
  // Subcommand names are matched exactly and with case: a misspelling and a capitalised name are
  // both refused.
  EXPECT_EQ(refusal({"tasks", "lst"}), ErrorKind::InvalidSubcommand);
  EXPECT_EQ(refusal({"tasks", "List"}), ErrorKind::InvalidSubcommand);
}

// Parses "tasks" followed by the given words and returns the leaf alternative Alt, so each test
// names the leaf it expects and reads its args.
template <class Alt>
Alt task_leaf(std::vector<std::string> words) {
  return parsed_leaf<Commands::Tasks, Alt>("tasks", std::move(words));
}

using Opt = std::optional<std::string>;
using List = std::vector<std::string>;

// Defaults from the help table appear as plain values: status "backlog", priority "normal",
// visibility "private". Options with no default stay nullopt and repeatable options stay empty.
TEST(TasksGrammar, CreateDefaultsAndTitleWords) {
  const auto bare = task_leaf<TaskCommands::Create>({"create"}).args;
  EXPECT_EQ(bare.title, List{});
  EXPECT_EQ(bare.status, "backlog");
  EXPECT_EQ(bare.priority, "normal");
  EXPECT_EQ(bare.visibility, "private");
  EXPECT_EQ(bare.description, Opt{});
  EXPECT_EQ(bare.source_type, Opt{});
  EXPECT_EQ(bare.tags, List{});
  EXPECT_EQ(bare.agent.actor, Opt{});

  // Title words may sit on both sides of options. "Buy", "fresh milk" and "now" gather into one
  // title list around `--tag home`, and a word holding a space stays one element. `--status=` sets
  // status to the empty string.
  const auto words = task_leaf<TaskCommands::Create>(
                         {"create", "Buy", "--tag", "home", "fresh milk", "now", "--priority", "high", "--status="})
                         .args;
  EXPECT_EQ(words.title, (List{"Buy", "fresh milk", "now"}));
  EXPECT_EQ(words.tags, List{"home"});
  EXPECT_EQ(words.priority, "high");
  EXPECT_EQ(words.status, "");  // an empty value is a value, not the default

  // After `--`, "-x" is taken as a title word, not as an option.
  const auto dashed = task_leaf<TaskCommands::Create>({"create", "buy", "--", "-x", "y"}).args;
  EXPECT_EQ(dashed.title, (List{"buy", "-x", "y"}));
  // A word that names a command stays a word.
  const auto named = task_leaf<TaskCommands::Create>({"create", "buy", "milk", "list", "help"}).args;
  EXPECT_EQ(named.title, (List{"buy", "milk", "list", "help"}));
}

// On list, status is repeatable, so a bare list gives an empty vector, not a default. Limit and
// offset default to 50 and 0.
TEST(TasksGrammar, ListDefaultsRepeatsAndCounts) {
  const auto bare = task_leaf<TaskCommands::List>({"list"}).args;
  EXPECT_EQ(bare.status, List{});
  EXPECT_EQ(bare.tags, List{});
  EXPECT_EQ(bare.due_before, Opt{});
  EXPECT_EQ(bare.limit, 50u);
  EXPECT_EQ(bare.offset, 0u);

  // Repeated `--status` keeps each value in order and does not split on commas, so "open,done"
  // stays one element. A limit of 0 is accepted, and "+7" parses as 7.
  const auto many = task_leaf<TaskCommands::List>({"list", "--status", "open,done", "--status", "open", "--tag", "a",
                                                   "--tag", "b", "--limit", "0", "--offset", "+7"})
                        .args;
  EXPECT_EQ(many.status, (List{"open,done", "open"}));
  EXPECT_EQ(many.tags, (List{"a", "b"}));
  EXPECT_EQ(many.limit, 0u);
  EXPECT_EQ(many.offset, 7u);
  // 18446744073709551615 is the largest std::uint64_t and is accepted. One more is refused in
  // RefusedCommandLines.
  EXPECT_EQ(task_leaf<TaskCommands::List>({"list", "--limit", "18446744073709551615"}).args.limit,
            18446744073709551615ull);
}

// Update takes the task id as a positional and can give it after options. Unlike create, none of
// its options has a default.
TEST(TasksGrammar, UpdateCompleteDelegateAndGet) {
  const auto upd = task_leaf<TaskCommands::Update>({"update", "T1"}).args;
  EXPECT_EQ(upd.id, "T1");
  EXPECT_EQ(upd.title, Opt{});
  EXPECT_EQ(upd.status, Opt{});
  EXPECT_EQ(upd.priority, Opt{});
  EXPECT_EQ(upd.tags, List{});
  const auto upd2 = task_leaf<TaskCommands::Update>({"update", "--title", "New", "T1", "--tag", "x"}).args;
  EXPECT_EQ(upd2.title, Opt{"New"});
  EXPECT_EQ(upd2.tags, List{"x"});

  // An empty note is kept as a present empty string, not treated as absent. `--actor` from the
  // write context lands in agent.actor.
  const auto comp = task_leaf<TaskCommands::Complete>({"complete", "T1", "--note", "", "--actor", "agent:a"}).args;
  EXPECT_EQ(comp.note, Opt{""});
  EXPECT_EQ(comp.agent.actor, Opt{"agent:a"});

  // No delegate target is required, and all three can be given together.
  const auto del = task_leaf<TaskCommands::Delegate>({"delegate", "T1"}).args;
  EXPECT_EQ(del.to_agent, Opt{});
  EXPECT_EQ(del.to_user, Opt{});
  EXPECT_EQ(del.to_contact, Opt{});
  const auto all =
      task_leaf<TaskCommands::Delegate>({"delegate", "T1", "--to-agent", "a", "--to-user", "u", "--to-contact", "c"})
          .args;
  EXPECT_EQ(all.to_agent, Opt{"a"});
  EXPECT_EQ(all.to_user, Opt{"u"});
  EXPECT_EQ(all.to_contact, Opt{"c"});

  // The id is taken as given, slash included.
  EXPECT_EQ(task_leaf<TaskCommands::Get>({"get", "a/b"}).args.id, "a/b");
}

// With `=`, a negative span value attaches to its option. Given as a separate word, "-5" is
// refused instead (see the refusals below).
TEST(TasksGrammar, AttachSourceSpans) {
  const auto neg = task_leaf<TaskCommands::AttachSource>(
                       {"attach-source", "T1", "--source-id", "N1", "--source-type", "note", "--span-start=-5"})
                       .args;
  EXPECT_EQ(neg.source_type, "note");
  EXPECT_EQ(neg.source_id, "N1");
  EXPECT_EQ(neg.span_start, std::optional<std::int64_t>(-5));
  EXPECT_EQ(neg.span_end, std::nullopt);
  // Empty strings satisfy the required source options. INT64_MIN is the lowest span accepted, and
  // 9223372036854775808 (INT64_MAX + 1) is refused below.
  const auto ends = task_leaf<TaskCommands::AttachSource>({"attach-source", "T1", "--source-type", "", "--source-id",
                                                           "", "--span-start", "9", "--span-end=-9223372036854775808"})
                        .args;
  EXPECT_EQ(ends.source_type, "");
  EXPECT_EQ(ends.span_start, std::optional<std::int64_t>(9));
  EXPECT_EQ(ends.span_end, std::optional<std::int64_t>(INT64_MIN));
}

// Each case pairs a command line with the error kind it must be refused with. Some rows mark where
// the leaves differ. On create, `--title` is unknown because the title is positional, and
// `--span-start` belongs only to attach-source. List and get take no write-context options such as
// `--actor` or `--idempotency-key`. Update has no `--visibility` or `--source-type`. A separate
// "-1" or "-5" reads as an option, so it gives NoValue. Attached with `=`, the same "-1" is an
// InvalidValue for the unsigned limit.
TEST(TasksGrammar, RefusedCommandLines) {
  struct Case {
    std::vector<std::string> words;
    ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {{"tasks", "create", "--status", "a", "--status", "b"}, ErrorKind::UsedMultipleTimes},
      {{"tasks", "create", "--title", "x"}, ErrorKind::UnknownArgument},
      {{"tasks", "create", "--span-start", "1"}, ErrorKind::UnknownArgument},
      {{"tasks", "create", "--tag"}, ErrorKind::NoValue},
      {{"tasks", "list", "--limit=-1"}, ErrorKind::InvalidValue},
      {{"tasks", "list", "--limit", "-1"}, ErrorKind::NoValue},
      {{"tasks", "list", "--limit", "1.5"}, ErrorKind::InvalidValue},
      {{"tasks", "list", "--limit", "ten"}, ErrorKind::InvalidValue},
      {{"tasks", "list", "--limit", "18446744073709551616"}, ErrorKind::InvalidValue},
      {{"tasks", "list", "--offset", "3x"}, ErrorKind::InvalidValue},
      {{"tasks", "list", "--limit", "5", "--limit", "6"}, ErrorKind::UsedMultipleTimes},
      {{"tasks", "list", "--actor", "agent:a"}, ErrorKind::UnknownArgument},
      {{"tasks", "get"}, ErrorKind::MissingRequiredArgument},
      {{"tasks", "get", "a", "b"}, ErrorKind::UnknownArgument},
      {{"tasks", "get", "a", "--idempotency-key", "k"}, ErrorKind::UnknownArgument},
      {{"tasks", "update"}, ErrorKind::MissingRequiredArgument},
      {{"tasks", "update", "T1", "T2"}, ErrorKind::UnknownArgument},
      {{"tasks", "update", "T1", "--visibility", "team"}, ErrorKind::UnknownArgument},
      {{"tasks", "update", "T1", "--source-type", "x"}, ErrorKind::UnknownArgument},
      {{"tasks", "update", "T1", "--title", "a", "--title", "b"}, ErrorKind::UsedMultipleTimes},
      {{"tasks", "complete"}, ErrorKind::MissingRequiredArgument},
      {{"tasks", "delegate"}, ErrorKind::MissingRequiredArgument},
      {{"tasks", "delegate", "T1", "--actor", "a", "--actor", "b"}, ErrorKind::UsedMultipleTimes},
      {{"tasks", "attach-source", "T1", "--source-type", "note"}, ErrorKind::MissingRequiredArgument},
      {{"tasks", "attach-source", "T1", "--source-id", "N1"}, ErrorKind::MissingRequiredArgument},
      {{"tasks", "attach-source", "--source-type", "a", "--source-id", "b"}, ErrorKind::MissingRequiredArgument},
      {{"tasks", "attach-source", "T1", "--source-type", "a", "--source-id", "b", "--span-start", "-5"},
       ErrorKind::NoValue},
      {{"tasks", "attach-source", "T1", "--source-type", "a", "--source-id", "b", "--span-end", "9223372036854775808"},
       ErrorKind::InvalidValue},
      {{"tasks", "attach-source", "T1", "--source-type", "a", "--source-id", "b", "--span-end", "1.0"},
       ErrorKind::InvalidValue},
  };
  // The words are joined into one line only so that a failing case names itself in the output.
  // Each word gets a trailing space.
  for (const auto& c : cases) {
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    EXPECT_EQ(refusal(c.words), c.kind) << line;
  }
}

}  // namespace
