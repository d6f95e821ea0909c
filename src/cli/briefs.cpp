/*
 * Defines the field tables of the five `briefs` subcommands and the table that joins each one to
 * its BriefCommands alternative, in the order the variant lists them. Each table is a static
 * constexpr array handed out as a span, so it is built once and shared by every caller. The
 * meeting-prep table sits outside the anonymous namespace because `calendar meeting-prep` reuses
 * it through briefs.hpp.
 */
#include "cli/briefs.hpp"

namespace torv::cli {
namespace {

std::span<const Field<BriefDailyArgs>> brief_daily_fields() {
  using R = BriefDailyArgs;
  static constexpr Field<R> rows[] = {
      optional_text("date", "YYYY-MM-DD", &R::date),
      flag("refresh", &R::refresh),
  };
  return rows;
}

std::span<const Field<BriefProjectArgs>> brief_project_fields() {
  using R = BriefProjectArgs;
  static constexpr Field<R> rows[] = {
      positional("project_id", "PROJECT_ID", &R::project_id),
      optional_text("since", "ISO_TIMESTAMP", &R::since),
      flag("refresh", &R::refresh),
  };
  return rows;
}

std::span<const Field<BriefContactArgs>> brief_contact_fields() {
  using R = BriefContactArgs;
  static constexpr Field<R> rows[] = {
      positional("contact_id", "CONTACT_ID", &R::contact_id),
      flag("refresh", &R::refresh),
  };
  return rows;
}

std::span<const Field<BriefWhatChangedArgs>> brief_what_changed_fields() {
  using R = BriefWhatChangedArgs;
  static constexpr Field<R> rows[] = {
      optional_text("since", "ISO_TIMESTAMP", &R::since),
      text_with_default("scope", "SCOPE", &R::scope, "velt"),
  };
  return rows;
}

}  // namespace

std::span<const Field<BriefMeetingPrepArgs>> brief_meeting_prep_fields() {
  using R = BriefMeetingPrepArgs;
  static constexpr Field<R> rows[] = {
      positional("event_id", "EVENT_ID", &R::event_id),
      flag("refresh", &R::refresh),
  };
  return rows;
}

std::span<const SubcommandRow<BriefCommands>> brief_command_rows() {
  using S = BriefCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Daily, brief_daily_fields>("daily"),
      subcommand<S, S::Project, brief_project_fields>("project"),
      subcommand<S, S::Contact, brief_contact_fields>("contact"),
      subcommand<S, S::MeetingPrep, brief_meeting_prep_fields>("meeting-prep"),
      subcommand<S, S::WhatChanged, brief_what_changed_fields>("what-changed"),
  };
  return rows;
}

}  // namespace torv::cli
