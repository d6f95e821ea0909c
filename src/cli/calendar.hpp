#pragma once
// Grammar of the `calendar` commands: the `events` group (list, get,
// upsert from a JSON file) and meeting preparation.
#include <cstdint>
#include <string>
#include <variant>

#include "cli/briefs.hpp"
#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct CalendarEventListArgs {
  std::string from_ts;
  std::string to_ts;
  bool include_attendees = false;
  std::uint64_t limit = 0;
};

struct CalendarEventUpsertArgs {
  std::string file;  // as given: not expanded, not tested
};

struct CalendarEventCommands {
  struct List {
    CalendarEventListArgs args;
  };
  struct Get {
    StatusGetArgs args;
  };
  struct Upsert {
    CalendarEventUpsertArgs args;
  };
  std::variant<List, Get, Upsert> choice;
};

struct CalendarCommands {
  struct Events {
    CalendarEventCommands command;
  };
  struct MeetingPrep {
    BriefMeetingPrepArgs args;
  };
  std::variant<Events, MeetingPrep> choice;
};

}  // namespace torv

namespace torv::cli {
std::span<const SubcommandRow<CalendarCommands>> calendar_command_rows();
}  // namespace torv::cli
