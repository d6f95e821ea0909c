#include "cli/reminders.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {

template <>
std::span<const Field<ReminderCreateArgs>> record_fields<ReminderCreateArgs>() {
  using R = ReminderCreateArgs;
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

template <>
std::span<const Field<ReminderListArgs>> record_fields<ReminderListArgs>() {
  using R = ReminderListArgs;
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

template <>
std::span<const Field<ReminderDueSoonArgs>> record_fields<ReminderDueSoonArgs>() {
  using R = ReminderDueSoonArgs;
  static constexpr Field<R> rows[] = {
      text_with_default("window", "ISO_DURATION", &R::window, "PT24H"),
      unsigned_count("limit", "N", &R::limit, "50"),
  };
  return rows;
}

template <>
std::span<const Field<ReminderSnoozeArgs>> record_fields<ReminderSnoozeArgs>() {
  using R = ReminderSnoozeArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "REMINDER_ID", &R::id),
      optional_text("until", "ISO_TIMESTAMP", &R::until),
      optional_text("duration", "ISO_DURATION", &R::duration),
  };
  return rows;
}

template <>
std::span<const Field<ReminderCompleteArgs>> record_fields<ReminderCompleteArgs>() {
  using R = ReminderCompleteArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "REMINDER_ID", &R::id),
      flag("complete_task", &R::complete_task),
  };
  return rows;
}

template <>
std::span<const SubcommandRow<ReminderCommands>> subcommand_rows<ReminderCommands>() {
  using S = ReminderCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Create>("create", "Create a reminder."),
      subcommand<S, S::List>("list", "List reminders."),
      subcommand<S, S::DueSoon>("due-soon", "List reminders due soon."),
      subcommand<S, S::Snooze>("snooze", "Snooze a reminder."),
      subcommand<S, S::Complete>("complete", "Complete a reminder."),
      subcommand<S, S::Dismiss>("dismiss", "Dismiss a reminder."),
  };
  return rows;
}

}  // namespace torv::cli
