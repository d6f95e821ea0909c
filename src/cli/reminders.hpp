/*
 * Records that the reminders tables fill, and ReminderCommands, whose choice variant holds the one
 * alternative read for the chosen subcommand.
 */
#pragma once
// Grammar of the `reminders` commands: create, list, due-soon, snooze,
// complete and dismiss. No reminder command takes the write context.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct ReminderCreateArgs {
  // One entry per positional word of the title.
  std::vector<std::string> title;
  std::optional<std::string> task_id;
  // A plain string because the table defaults it to "absolute". channel likewise defaults to
  // "in_app".
  std::string strategy;
  std::optional<std::string> absolute_at;
  std::optional<std::string> relative_to;
  std::optional<std::string> offset;  // a duration text, not a paging count
  std::optional<std::string> schedule;
  std::string channel;
};

struct ReminderListArgs {
  std::optional<std::string> task_id;
  std::optional<std::string> due_before;
  std::optional<std::string> due_after;
  std::vector<std::string> state;
  std::uint64_t limit = 50;
  // A paging count, unlike the duration text offset in ReminderCreateArgs. Both defaults mirror
  // the table's "50" and "0".
  std::uint64_t offset = 0;
};

struct ReminderDueSoonArgs {
  // Duration text, "PT24H" unless given.
  std::string window;
  std::uint64_t limit = 50;
};

struct ReminderSnoozeArgs {
  std::string id;
  std::optional<std::string> until;
  std::optional<std::string> duration;
};

struct ReminderCompleteArgs {
  std::string id;
  bool complete_task = false;
};

struct ReminderCommands {
  struct Create {
    ReminderCreateArgs args;
  };
  struct List {
    ReminderListArgs args;
  };
  struct DueSoon {
    ReminderDueSoonArgs args;
  };
  struct Snooze {
    ReminderSnoozeArgs args;
  };
  struct Complete {
    ReminderCompleteArgs args;
  };
  struct Dismiss {
    StatusGetArgs args;
  };
  // Dismiss holds StatusGetArgs because its row reuses status_get_fields; subcommand checks this
  // match at compile time.
  std::variant<Create, List, DueSoon, Snooze, Complete, Dismiss> choice;
};

}  // namespace torv

namespace torv::cli {
std::span<const SubcommandRow<ReminderCommands>> reminder_command_rows();
}  // namespace torv::cli
