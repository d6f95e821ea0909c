// Grammar of `torv task-assertions`: every leaf's help against the written
// table, the flattened task overrides (and the one --task-id of merge), and
// the parse cases that matter.
#include <gtest/gtest.h>

#include <cmath>

#include "grammar_support.hpp"

using namespace torv;
using namespace torv::grammar_test;
using cli::ErrorKind;

namespace {

// The override options from --title to --tag, in order.
std::vector<std::string> override_entries_after_task_id() {
  // Shared by the confirm and merge tables so both list the same overrides in the same order.
  // --task-id is left out because each table puts it right after the assertion id.
  return {"--title <TITLE>",
          "--description <TEXT>",
          "--status <STATUS>",
          "--priority <PRIORITY>",
          "--project-id <PROJECT_ID>",
          "--due-at <ISO_TIMESTAMP>",
          "--start-at <ISO_TIMESTAMP>",
          "--timezone <TZ>",
          "--recurrence <RRULE_OR_JSON>",
          "--assignee-user-id <USER_ID>",
          "--visibility <VISIBILITY>",
          "--stale-at <ISO_TIMESTAMP>",
          "--tag <TAG>"};
}

// Takes the first vector by value and appends the second in order, so neither argument is changed.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Built once as a function-local static and shared by the leaf-help test and the group-row test.
// The row order here is also the expected subcommand order in group help. The optional fourth
// field is the expected usage line.
const std::vector<LeafEntries>& leaves() {
  static const std::vector<LeafEntries> rows = {
      {{"task-assertions", "list"},
       "List task assertions awaiting or past review.",
       {"--status <STATUS>", "--asserted-by <ACTOR_ID>", "--confidence-gte <N>", "--project-id <PROJECT_ID>",
        "--project-assertion-id <ASSERTION_ID>", "--source-type <TYPE>", "--due-before <ISO_TIMESTAMP>",
        "--limit <N> [default: 50]", "--offset <N> [default: 0]"}},
      {{"task-assertions", "get"}, "Fetch a task assertion.", {"<ID> Job or capture id to inspect."}},
      // confirm takes --task-id as an optional override; merge requires it,
      // and both list it once.
      {{"task-assertions", "confirm"},
       "Confirm a task assertion as a new canonical task.",
       with_write_context_entries(
           concat(concat({"<ASSERTION_ID>", "--task-id <TASK_ID>"}, override_entries_after_task_id()),
                  {"--reason <TEXT>", "--note <TEXT>"})),
       "Usage: torv task-assertions confirm [OPTIONS] <ASSERTION_ID>"},
      {{"task-assertions", "deny"},
       "Deny a task assertion.",
       with_write_context_entries({"<ASSERTION_ID>", "--reason <TEXT>", "--note <TEXT>"})},
      {{"task-assertions", "merge"},
       "Merge a task assertion into an existing task.",
       with_write_context_entries(
           concat(concat({"<ASSERTION_ID>", "--task-id <TASK_ID>"}, override_entries_after_task_id()),
                  {"--reason <TEXT>", "--note <TEXT>"})),
       "Usage: torv task-assertions merge [OPTIONS] --task-id <TASK_ID> <ASSERTION_ID>"},
      {{"task-assertions", "delegate"},
       "Delegate task assertion review.",
       with_write_context_entries({"<ASSERTION_ID>", "--to-agent <AGENT_ID>", "--to-user <USER_ID>", "--note <TEXT>"})},
      {{"task-assertions", "attach-project"},
       "Attach a task assertion to a project or project assertion.",
       with_write_context_entries(
           {"<ASSERTION_ID>", "--project-id <PROJECT_ID>", "--project-assertion-id <ASSERTION_ID>", "--clear"})},
      {{"task-assertions", "bulk-review"},
       "Apply several task assertion review actions in one request.",
       with_write_context_entries({"--input <PATH>", "--stdin"})},
  };
  return rows;
}

TEST(TaskAssertionsGrammar, EveryLeafHelpMatchesItsTable) { expect_leaf_entries(leaves()); }

TEST(TaskAssertionsGrammar, GroupListsItsCommandsInOrder) {
  const auto help = command_help({"task-assertions"});
  EXPECT_EQ(help.about, "Review inferred assistant task assertions.");
  // The group rows are compared against group_command_rows(leaves()), so the group listing and the
  // leaf tables come from the same data.
  EXPECT_EQ(help.commands, group_command_rows(leaves()));
  EXPECT_EQ(refusal({"task-assertions"}), ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand);
  // Subcommand names are matched case-sensitively, so "Merge" is refused.
  EXPECT_EQ(refusal({"task-assertions", "Merge", "A1", "--task-id", "T"}), ErrorKind::InvalidSubcommand);
}

// Parses the words under "task-assertions" and returns the Alt alternative of the parsed command.
template <class Alt>
Alt leaf(std::vector<std::string> words) {
  return parsed_leaf<Commands::TaskAssertions, Alt>("task-assertions", std::move(words));
}

using Opt = std::optional<std::string>;
using List = std::vector<std::string>;
using S = TaskAssertionCommands;

// Every optional override, including task_id, must be unset. tags is a vector, so it is checked
// for emptiness separately.
void expect_no_overrides(const TaskAssertionTaskOverridesArgs& o) {
  for (const Opt* field : {&o.task_id, &o.title, &o.description, &o.status, &o.priority, &o.project_id, &o.due_at,
                           &o.start_at, &o.timezone, &o.recurrence, &o.assignee_user_id, &o.visibility, &o.stale_at})
    EXPECT_EQ(*field, Opt{});
  EXPECT_EQ(o.tags, List{});
}

TEST(TaskAssertionsGrammar, ListDefaultsAndDecimal) {
  // confidence_gte has no default and stays unset, unlike preferences' min_confidence, which
  // defaults to 0. Limit and offset default to 50 and 0.
  const auto bare = leaf<S::List>({"list"}).args;
  EXPECT_EQ(bare.status, List{});
  EXPECT_EQ(bare.confidence_gte, std::nullopt);
  EXPECT_EQ(bare.asserted_by, Opt{});
  EXPECT_EQ(bare.limit, 50u);
  EXPECT_EQ(bare.offset, 0u);
  const auto set =
      leaf<S::List>({"list", "--status", "a,b", "--status", "c", "--confidence-gte", "0.75", "--limit", "0"}).args;
  EXPECT_EQ(set.status, (List{"a,b", "c"}));
  EXPECT_EQ(set.confidence_gte, std::optional<double>(0.75));
  EXPECT_EQ(set.limit, 0u);
  // Exponent notation and NaN parse as doubles. The attached form lets "-inf" through as negative
  // infinity.
  EXPECT_EQ(leaf<S::List>({"list", "--confidence-gte", "1e3"}).args.confidence_gte, std::optional<double>(1000));
  EXPECT_TRUE(std::isnan(*leaf<S::List>({"list", "--confidence-gte", "NaN"}).args.confidence_gte));
  EXPECT_EQ(leaf<S::List>({"list", "--confidence-gte=-inf"}).args.confidence_gte, std::optional<double>(-INFINITY));
}

TEST(TaskAssertionsGrammar, ConfirmTakesTheOverridesTaskId) {
  // With only the id, confirm has no overrides and no reason.
  const auto bare = leaf<S::Confirm>({"confirm", "A1"}).args;
  EXPECT_EQ(bare.id, "A1");
  expect_no_overrides(bare.overrides);
  EXPECT_EQ(bare.reason, Opt{});

  // Options and the positional id may interleave: --tag before and after "A1" collect as x then y.
  // On confirm, --task-id lands in overrides.task_id.
  const auto full = leaf<S::Confirm>({"confirm", "--tag", "x", "A1", "--task-id", "T9", "--tag", "y", "--title", "New",
                                      "--reason", "r", "--note", "n", "--idempotency-key", "k"})
                        .args;
  EXPECT_EQ(full.overrides.task_id, Opt{"T9"});
  EXPECT_EQ(full.overrides.title, Opt{"New"});
  EXPECT_EQ(full.overrides.tags, (List{"x", "y"}));
  EXPECT_EQ(full.reason, Opt{"r"});
  EXPECT_EQ(full.note, Opt{"n"});
  EXPECT_EQ(full.agent.idempotency_key, Opt{"k"});
}

TEST(TaskAssertionsGrammar, MergeKeepsTheTaskIdOutOfTheOverrides) {
  // merge stores --task-id in its own required field, so overrides.task_id stays empty even when
  // the option is given.
  const auto m = leaf<S::Merge>({"merge", "A1", "--task-id", "T9", "--title", "New"}).args;
  EXPECT_EQ(m.id, "A1");
  EXPECT_EQ(m.task_id, "T9");
  EXPECT_EQ(m.overrides.task_id, Opt{});
  EXPECT_EQ(m.overrides.title, Opt{"New"});
  // An empty attached --task-id still satisfies the requirement.
  const auto bare = leaf<S::Merge>({"merge", "--task-id=", "A1"}).args;
  EXPECT_EQ(bare.task_id, "");
  expect_no_overrides(bare.overrides);
}

TEST(TaskAssertionsGrammar, DelegateAttachProjectAndBulkReview) {
  // delegate parses with neither --to-agent nor --to-user.
  const auto d = leaf<S::Delegate>({"delegate", "A1"}).args;
  EXPECT_EQ(d.to_agent, Opt{});
  EXPECT_EQ(d.to_user, Opt{});

  // --clear and --project-id are accepted together. Without them, clear is false and both project
  // fields are unset.
  const auto clear = leaf<S::AttachProject>({"attach-project", "A1", "--clear", "--project-id", "P1"}).args;
  EXPECT_TRUE(clear.clear);
  EXPECT_EQ(clear.project_id, Opt{"P1"});
  const auto plain = leaf<S::AttachProject>({"attach-project", "A1"}).args;
  EXPECT_FALSE(plain.clear);
  EXPECT_EQ(plain.project_id, Opt{});
  EXPECT_EQ(plain.project_assertion_id, Opt{});

  // bulk-review parses with neither --input nor --stdin, and with both. The path text such as
  // "~/doc.json" is kept unexpanded.
  const auto neither = leaf<S::BulkReview>({"bulk-review"}).args;
  EXPECT_EQ(neither.input, Opt{});
  EXPECT_FALSE(neither.stdin);
  const auto both = leaf<S::BulkReview>({"bulk-review", "--input", "~/doc.json", "--stdin"}).args;
  EXPECT_EQ(both.input, Opt{"~/doc.json"});
  EXPECT_TRUE(both.stdin);

  EXPECT_EQ(leaf<S::Get>({"get", "A1"}).args.id, "A1");
}

TEST(TaskAssertionsGrammar, RefusedCommandLines) {
  // Each case omits the group word, which the loop inserts before parsing.
  struct Case {
    std::vector<std::string> words;
    ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {{"list", "--confidence-gte", "high"}, ErrorKind::InvalidValue},
      {{"list", "--confidence-gte", ""}, ErrorKind::InvalidValue},
      {{"list", "--limit", "2.5"}, ErrorKind::InvalidValue},
      {{"list", "--offset=-1"}, ErrorKind::InvalidValue},
      {{"list", "--asserted-by", "a", "--asserted-by", "b"}, ErrorKind::UsedMultipleTimes},
      {{"list", "--actor", "agent:a"}, ErrorKind::UnknownArgument},
      {{"get"}, ErrorKind::MissingRequiredArgument},
      {{"get", "A1", "--preference-snapshot-id", "p"}, ErrorKind::UnknownArgument},
      {{"confirm"}, ErrorKind::MissingRequiredArgument},
      {{"confirm", "A1", "--title", "a", "--title", "b"}, ErrorKind::UsedMultipleTimes},
      {{"confirm", "A1", "--status", "a", "--status", "b"}, ErrorKind::UsedMultipleTimes},
      {{"deny"}, ErrorKind::MissingRequiredArgument},
      {{"deny", "A1", "--title", "x"}, ErrorKind::UnknownArgument},
      {{"merge", "A1"}, ErrorKind::MissingRequiredArgument},
      {{"merge", "--task-id", "T9"}, ErrorKind::MissingRequiredArgument},
      {{"merge", "A1", "--task-id", "T1", "--task-id", "T2"}, ErrorKind::UsedMultipleTimes},
      {{"delegate"}, ErrorKind::MissingRequiredArgument},
      {{"delegate", "A1", "--to-contact", "c"}, ErrorKind::UnknownArgument},
      {{"attach-project"}, ErrorKind::MissingRequiredArgument},
      {{"attach-project", "A1", "--clear", "--clear"}, ErrorKind::UsedMultipleTimes},
      {{"attach-project", "A1", "--clear=true"}, ErrorKind::UnexpectedValue},
      {{"bulk-review", "--input="}, ErrorKind::InvalidValue},
      {{"bulk-review", "--stdin", "--stdin"}, ErrorKind::UsedMultipleTimes},
      {{"bulk-review", "doc.json"}, ErrorKind::UnknownArgument},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "task-assertions");
    std::string line;
    // Joins the words into one line so the failure message shows the whole command.
    for (const auto& w : words) line += w + " ";
    EXPECT_EQ(refusal(words), c.kind) << line;
  }
}

}  // namespace
