#pragma once
// Grammar of the `reminders` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct ReminderCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<ReminderCommands>> subcommand_rows<ReminderCommands>();
}  // namespace torv::cli
