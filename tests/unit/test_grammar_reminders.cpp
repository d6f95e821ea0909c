// The `reminders` grammar: every command's help against its declared
// options, and the parse of the edge cases that matter.
#include "grammar_support.hpp"

using namespace torv;
using namespace torv::grammar_test;
using cli::ErrorKind;

namespace {

// The rows fix the order of the reminders subcommands, with the built-in help row last.
TEST(RemindersGrammar, GroupListsItsCommandsInOrder) {
  const auto help = command_help({"reminders"});
  EXPECT_EQ(help.about, "Manage executive assistant reminders.");
  EXPECT_EQ(help.commands, (std::vector<HelpRow>{
                               {"create", "Create a reminder."},
                               {"list", "List reminders."},
                               {"due-soon", "List reminders due soon."},
                               {"snooze", "Snooze a reminder."},
                               {"complete", "Complete a reminder."},
                               {"dismiss", "Dismiss a reminder."},
                               {"help", "Print this message or the help of the given subcommand(s)"},
                           }));
}

// None of these leaves is wrapped in with_write_context_entries, so no reminders command takes
// --actor, --idempotency-key or --preference-snapshot-id. The refused cases below check this.
// create's --offset is an ISO duration, while list's --offset is a numeric paging offset.
TEST(RemindersGrammar, EveryLeafShowsItsOptionsInOrder) {
  const std::vector<LeafEntries> cases = {
      {{"reminders", "create"},
       "Create a reminder.",
       {"[TITLE]...", "--task-id <TASK_ID>", "--strategy <STRATEGY> [default: absolute]",
        "--absolute-at <ISO_TIMESTAMP>", "--relative-to <FIELD>", "--offset <ISO_DURATION>",
        "--schedule <RRULE_OR_JSON>", "--channel <CHANNEL> [default: in_app]"}},
      {{"reminders", "list"},
       "List reminders.",
       {"--task-id <TASK_ID>", "--due-before <ISO_TIMESTAMP>", "--due-after <ISO_TIMESTAMP>", "--state <STATE>",
        "--limit <N> [default: 50]", "--offset <N> [default: 0]"}},
      {{"reminders", "due-soon"},
       "List reminders due soon.",
       {"--window <ISO_DURATION> [default: PT24H]", "--limit <N> [default: 50]"}},
      {{"reminders", "snooze"},
       "Snooze a reminder.",
       {"<REMINDER_ID>", "--until <ISO_TIMESTAMP>", "--duration <ISO_DURATION>"}},
      {{"reminders", "complete"}, "Complete a reminder.", {"<REMINDER_ID>", "--complete-task"}},
      {{"reminders", "dismiss"}, "Dismiss a reminder.", {"<ID> Job or capture id to inspect."}},
  };
  expect_leaf_entries(cases);
}

// Prepends "reminders" and parses the words as the Reminders family, working on a by-value copy of
// the words.
ReminderCommands reminders(std::vector<std::string> words) {
  words.insert(words.begin(), "reminders");
  return parsed_family<Commands::Reminders>(std::move(words));
}

TEST(RemindersGrammar, CreateTakesTheOffsetAsText) {
  // With no words, create yields an empty title. Several words are kept as separate elements in
  // order.
  const auto none = std::get<ReminderCommands::Create>(reminders({"create"}).choice).args;
  EXPECT_TRUE(none.title.empty());
  const auto three = std::get<ReminderCommands::Create>(reminders({"create", "Call", "the", "bank"}).choice).args;
  EXPECT_EQ(three.title, (std::vector<std::string>{"Call", "the", "bank"}));
  // Unset options fall back to the help defaults: absolute strategy and the in_app channel.
  EXPECT_EQ(three.strategy, "absolute");
  EXPECT_EQ(three.channel, "in_app");
  EXPECT_FALSE(three.task_id || three.absolute_at || three.relative_to || three.offset || three.schedule);
  // create stores --offset as text, so an ISO duration, a bare "15" and a signed "-PT5M" all pass
  // unchanged. The signed one needs the attached form.
  EXPECT_EQ(std::get<ReminderCommands::Create>(reminders({"create", "--offset", "PT24H"}).choice).args.offset,
            std::optional<std::string>("PT24H"));
  EXPECT_EQ(std::get<ReminderCommands::Create>(reminders({"create", "--offset", "15"}).choice).args.offset,
            std::optional<std::string>("15"));
  EXPECT_EQ(std::get<ReminderCommands::Create>(reminders({"create", "--offset=-PT5M"}).choice).args.offset,
            std::optional<std::string>("-PT5M"));
  // As a separate word, "-PT5M" is taken for an option, leaving --offset without a value.
  EXPECT_EQ(parse_error_kind({"reminders", "create", "--offset", "-PT5M"}), ErrorKind::NoValue);
  // The same option name on list is numeric, so a duration string is refused there.
  EXPECT_EQ(parse_error_kind({"reminders", "list", "--offset", "PT5M"}), ErrorKind::InvalidValue);
}

TEST(RemindersGrammar, OtherRecords) {
  // A bare list keeps filters unset, state empty, limit 50 and offset 0.
  const auto list = std::get<ReminderCommands::List>(reminders({"list"}).choice).args;
  EXPECT_FALSE(list.task_id || list.due_before || list.due_after);
  EXPECT_TRUE(list.state.empty());
  EXPECT_EQ(list.limit, 50u);
  EXPECT_EQ(list.offset, 0u);
  // --state repeats and appends without splitting "pending,sent". Duplicates such as a second
  // "pending" are kept.
  const auto states = std::get<ReminderCommands::List>(
                          reminders({"list", "--state", "pending,sent", "--state", "pending", "--limit", "0"}).choice)
                          .args;
  EXPECT_EQ(states.state, (std::vector<std::string>{"pending,sent", "pending"}));
  EXPECT_EQ(states.limit, 0u);

  // due-soon's window defaults to the text "PT24H" and its limit to 50. A limit of 0 is allowed.
  const auto due = std::get<ReminderCommands::DueSoon>(reminders({"due-soon"}).choice).args;
  EXPECT_EQ(due.window, "PT24H");
  EXPECT_EQ(due.limit, 50u);
  EXPECT_EQ(std::get<ReminderCommands::DueSoon>(reminders({"due-soon", "--limit", "0"}).choice).args.limit, 0u);

  // snooze parses with neither --until nor --duration, and with both. The parser does not enforce
  // a choice between them.
  const auto snooze = std::get<ReminderCommands::Snooze>(reminders({"snooze", "r1"}).choice).args;
  EXPECT_EQ(snooze.id, "r1");
  EXPECT_FALSE(snooze.until || snooze.duration);
  const auto both =
      std::get<ReminderCommands::Snooze>(reminders({"snooze", "r1", "--until", "u", "--duration", "d"}).choice).args;
  EXPECT_EQ(both.until, std::optional<std::string>("u"));
  EXPECT_EQ(both.duration, std::optional<std::string>("d"));

  // --complete-task is a plain flag and is false when absent.
  EXPECT_FALSE(std::get<ReminderCommands::Complete>(reminders({"complete", "r1"}).choice).args.complete_task);
  EXPECT_TRUE(
      std::get<ReminderCommands::Complete>(reminders({"complete", "r1", "--complete-task"}).choice).args.complete_task);
  EXPECT_EQ(std::get<ReminderCommands::Dismiss>(reminders({"dismiss", "r/1"}).choice).args.id, "r/1");
}

TEST(RemindersGrammar, RefusedCommandLines) {
  // Each pair is a command line and the error it must produce. A flag given a value, a non-numeric
  // or negative limit, any write-context option, and a repeated --channel are all refused.
  // "remind" is not a subcommand.
  const std::vector<std::pair<std::vector<std::string>, ErrorKind>> cases = {
      {{"reminders"}, ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"reminders", "snooze"}, ErrorKind::MissingRequiredArgument},
      {{"reminders", "complete"}, ErrorKind::MissingRequiredArgument},
      {{"reminders", "dismiss"}, ErrorKind::MissingRequiredArgument},
      {{"reminders", "complete", "r1", "--complete-task=true"}, ErrorKind::UnexpectedValue},
      {{"reminders", "list", "--limit=-1"}, ErrorKind::InvalidValue},
      {{"reminders", "due-soon", "--limit", "soon"}, ErrorKind::InvalidValue},
      {{"reminders", "create", "--actor", "a:b"}, ErrorKind::UnknownArgument},
      {{"reminders", "snooze", "r1", "--idempotency-key", "k"}, ErrorKind::UnknownArgument},
      {{"reminders", "dismiss", "r1", "--preference-snapshot-id", "p"}, ErrorKind::UnknownArgument},
      {{"reminders", "create", "--channel", "a", "--channel", "b"}, ErrorKind::UsedMultipleTimes},
      {{"reminders", "remind"}, ErrorKind::InvalidSubcommand},
  };
  for (const auto& [words, kind] : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(parse_error_kind(words), kind);
  }
}

}  // namespace
