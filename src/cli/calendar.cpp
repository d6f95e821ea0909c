/*
 * Builds the `calendar` grammar as a two-level tree. The top table points `events` at a nested
 * subcommand table of list, get and upsert, and points `meeting-prep` at the field table shared
 * with `briefs meeting-prep`. The `events get` row reuses status_get_fields from the shared
 * grammar, so its record is StatusGetArgs.
 */
#include "cli/calendar.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

std::span<const Field<CalendarEventListArgs>> calendar_event_list_fields() {
  using R = CalendarEventListArgs;
  static constexpr Field<R> rows[] = {
      required_text("from_ts", "ISO_TIMESTAMP", &R::from_ts).named("from"),
      required_text("to_ts", "ISO_TIMESTAMP", &R::to_ts).named("to"),
      flag("include_attendees", &R::include_attendees),
      unsigned_count("limit", "N", &R::limit, "100"),
  };
  return rows;
}

std::span<const Field<CalendarEventUpsertArgs>> calendar_event_upsert_fields() {
  static constexpr Field<CalendarEventUpsertArgs> rows[] = {
      required_path("file", "JSON_FILE", &CalendarEventUpsertArgs::file),
  };
  return rows;
}

std::span<const SubcommandRow<CalendarEventCommands>> calendar_event_command_rows() {
  using S = CalendarEventCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::List, calendar_event_list_fields>("list"),
      subcommand<S, S::Get, status_get_fields>("get"),
      subcommand<S, S::Upsert, calendar_event_upsert_fields>("upsert"),
  };
  return rows;
}

}  // namespace

std::span<const SubcommandRow<CalendarCommands>> calendar_command_rows() {
  using S = CalendarCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Events, calendar_event_command_rows>("events"),
      subcommand<S, S::MeetingPrep, brief_meeting_prep_fields>("meeting-prep"),
  };
  return rows;
}

}  // namespace torv::cli
