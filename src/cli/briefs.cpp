#include "cli/briefs.hpp"

namespace torv::cli {

template <>
std::span<const Field<BriefDailyArgs>> record_fields<BriefDailyArgs>() {
  using R = BriefDailyArgs;
  static constexpr Field<R> rows[] = {
      optional_text("date", "YYYY-MM-DD", &R::date),
      flag("refresh", &R::refresh),
  };
  return rows;
}

template <>
std::span<const Field<BriefProjectArgs>> record_fields<BriefProjectArgs>() {
  using R = BriefProjectArgs;
  static constexpr Field<R> rows[] = {
      positional("project_id", "PROJECT_ID", &R::project_id),
      optional_text("since", "ISO_TIMESTAMP", &R::since),
      flag("refresh", &R::refresh),
  };
  return rows;
}

template <>
std::span<const Field<BriefContactArgs>> record_fields<BriefContactArgs>() {
  using R = BriefContactArgs;
  static constexpr Field<R> rows[] = {
      positional("contact_id", "CONTACT_ID", &R::contact_id),
      flag("refresh", &R::refresh),
  };
  return rows;
}

template <>
std::span<const Field<BriefMeetingPrepArgs>> record_fields<BriefMeetingPrepArgs>() {
  using R = BriefMeetingPrepArgs;
  static constexpr Field<R> rows[] = {
      positional("event_id", "EVENT_ID", &R::event_id),
      flag("refresh", &R::refresh),
  };
  return rows;
}

template <>
std::span<const Field<BriefWhatChangedArgs>> record_fields<BriefWhatChangedArgs>() {
  using R = BriefWhatChangedArgs;
  static constexpr Field<R> rows[] = {
      optional_text("since", "ISO_TIMESTAMP", &R::since),
      text_with_default("scope", "SCOPE", &R::scope, "velt"),
  };
  return rows;
}

template <>
std::span<const SubcommandRow<BriefCommands>> subcommand_rows<BriefCommands>() {
  using S = BriefCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Daily>("daily"),
      subcommand<S, S::Project>("project"),
      subcommand<S, S::Contact>("contact"),
      subcommand<S, S::MeetingPrep>("meeting-prep"),
      subcommand<S, S::WhatChanged>("what-changed"),
  };
  return rows;
}

}  // namespace torv::cli
