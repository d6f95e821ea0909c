#include "cli/calendar.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {

template <>
std::span<const Field<CalendarEventListArgs>> record_fields<CalendarEventListArgs>() {
  using R = CalendarEventListArgs;
  static constexpr Field<R> rows[] = {
      required_text("from_ts", "ISO_TIMESTAMP", &R::from_ts).named("from"),
      required_text("to_ts", "ISO_TIMESTAMP", &R::to_ts).named("to"),
      flag("include_attendees", &R::include_attendees),
      unsigned_count("limit", "N", &R::limit, "100"),
  };
  return rows;
}

template <>
std::span<const Field<CalendarEventUpsertArgs>> record_fields<CalendarEventUpsertArgs>() {
  static constexpr Field<CalendarEventUpsertArgs> rows[] = {
      required_path("file", "JSON_FILE", &CalendarEventUpsertArgs::file),
  };
  return rows;
}

template <>
std::span<const SubcommandRow<CalendarEventCommands>> subcommand_rows<CalendarEventCommands>() {
  using S = CalendarEventCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::List>("list"),
      subcommand<S, S::Get>("get"),
      subcommand<S, S::Upsert>("upsert"),
  };
  return rows;
}

template <>
std::span<const SubcommandRow<CalendarCommands>> subcommand_rows<CalendarCommands>() {
  using S = CalendarCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Events>("events"),
      subcommand<S, S::MeetingPrep>("meeting-prep"),
  };
  return rows;
}

}  // namespace torv::cli
