#pragma once
// Grammar of the `briefs` commands: the five kinds of brief the service
// prepares. `BriefMeetingPrepArgs` also serves `calendar meeting-prep`.
#include <optional>
#include <string>
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct BriefDailyArgs {
  std::optional<std::string> date;
  bool refresh = false;
};

struct BriefProjectArgs {
  std::string project_id;
  std::optional<std::string> since;
  bool refresh = false;
};

struct BriefContactArgs {
  std::string contact_id;
  bool refresh = false;
};

struct BriefMeetingPrepArgs {
  std::string event_id;
  bool refresh = false;
  friend bool operator==(const BriefMeetingPrepArgs&, const BriefMeetingPrepArgs&) = default;
};

struct BriefWhatChangedArgs {
  std::optional<std::string> since;
  std::string scope;
};

struct BriefCommands {
  struct Daily {
    BriefDailyArgs args;
  };
  struct Project {
    BriefProjectArgs args;
  };
  struct Contact {
    BriefContactArgs args;
  };
  struct MeetingPrep {
    BriefMeetingPrepArgs args;
  };
  struct WhatChanged {
    BriefWhatChangedArgs args;
  };
  std::variant<Daily, Project, Contact, MeetingPrep, WhatChanged> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const Field<BriefDailyArgs>> record_fields<BriefDailyArgs>();
template <>
std::span<const Field<BriefProjectArgs>> record_fields<BriefProjectArgs>();
template <>
std::span<const Field<BriefContactArgs>> record_fields<BriefContactArgs>();
template <>
std::span<const Field<BriefMeetingPrepArgs>> record_fields<BriefMeetingPrepArgs>();
template <>
std::span<const Field<BriefWhatChangedArgs>> record_fields<BriefWhatChangedArgs>();
template <>
std::span<const SubcommandRow<BriefCommands>> subcommand_rows<BriefCommands>();
}  // namespace torv::cli
