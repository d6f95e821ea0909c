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
std::span<const SubcommandRow<BriefCommands>> brief_command_rows();
// Also the record of `calendar meeting-prep`.
std::span<const Field<BriefMeetingPrepArgs>> brief_meeting_prep_fields();
}  // namespace torv::cli
