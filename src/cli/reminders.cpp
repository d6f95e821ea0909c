/*
 * Typed argument tables for the reminders subcommands. Each row pairs a declared argument with the
 * member it fills. reminder_command_rows maps each subcommand name to its ReminderCommands
 * alternative and table. No table here flattens the agent group, so none of these commands reads
 * it.
 */
#include "cli/reminders.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

std::span<const Field<ReminderCreateArgs>> reminder_create_fields() {
  using R = ReminderCreateArgs;
  // Strategy defaults to "absolute" and channel to "in_app". Timestamps, durations and schedules
  // are read as raw text; this table does not parse their formats.
  static constexpr Field<R> rows[] = {
      words("title", "TITLE", &R::title),
      optional_text("task_id", "TASK_ID", &R::task_id),
      text_with_default("strategy", "STRATEGY", &R::strategy, "absolute"),
      optional_text("absolute_at", "ISO_TIMESTAMP", &R::absolute_at),
      optional_text("relative_to", "FIELD", &R::relative_to),
      optional_text("offset", "ISO_DURATION", &R::offset),
      optional_text("schedule", "RRULE_OR_JSON", &R::schedule),
      text_with_default("channel", "CHANNEL", &R::channel, "in_app"),
  };
  return rows;
}

std::span<const Field<ReminderListArgs>> reminder_list_fields() {
  using R = ReminderListArgs;
  // Every repeated state is kept in order. limit and offset default to 50 and 0, as in the
  // projects list table.
  static constexpr Field<R> rows[] = {
      optional_text("task_id", "TASK_ID", &R::task_id),
      optional_text("due_before", "ISO_TIMESTAMP", &R::due_before),
      optional_text("due_after", "ISO_TIMESTAMP", &R::due_after),
      repeated_text("state", "STATE", &R::state),
      unsigned_count("limit", "N", &R::limit, "50"),
      unsigned_count("offset", "N", &R::offset, "0"),
  };
  return rows;
}

std::span<const Field<ReminderDueSoonArgs>> reminder_due_soon_fields() {
  using R = ReminderDueSoonArgs;
  // The default "PT24H" stays text; it is not converted into a duration.
  static constexpr Field<R> rows[] = {
      text_with_default("window", "ISO_DURATION", &R::window, "PT24H"),
      unsigned_count("limit", "N", &R::limit, "50"),
  };
  return rows;
}

std::span<const Field<ReminderSnoozeArgs>> reminder_snooze_fields() {
  using R = ReminderSnoozeArgs;
  // until and duration are both optional here, so either, both or neither may be given.
  static constexpr Field<R> rows[] = {
      positional("id", "REMINDER_ID", &R::id),
      optional_text("until", "ISO_TIMESTAMP", &R::until),
      optional_text("duration", "ISO_DURATION", &R::duration),
  };
  return rows;
}

std::span<const Field<ReminderCompleteArgs>> reminder_complete_fields() {
  using R = ReminderCompleteArgs;
  // complete_task reads false unless the flag appears.
  static constexpr Field<R> rows[] = {
      positional("id", "REMINDER_ID", &R::id),
      flag("complete_task", &R::complete_task),
  };
  return rows;
}

}  // namespace

std::span<const SubcommandRow<ReminderCommands>> reminder_command_rows() {
  using S = ReminderCommands;
  // The DueSoon alternative is spelled due-soon on the command line. Dismiss reuses
  // status_get_fields, so it takes the same arguments as the get commands.
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Create, reminder_create_fields>("create", "Create a reminder."),
      subcommand<S, S::List, reminder_list_fields>("list", "List reminders."),
      subcommand<S, S::DueSoon, reminder_due_soon_fields>("due-soon", "List reminders due soon."),
      subcommand<S, S::Snooze, reminder_snooze_fields>("snooze", "Snooze a reminder."),
      subcommand<S, S::Complete, reminder_complete_fields>("complete", "Complete a reminder."),
      subcommand<S, S::Dismiss, status_get_fields>("dismiss", "Dismiss a reminder."),
  };
  return rows;
}

}  // namespace torv::cli
