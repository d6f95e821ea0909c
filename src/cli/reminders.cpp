#include "cli/reminders.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<ReminderCommands>> subcommand_rows<ReminderCommands>() {
  return {};
}

}  // namespace torv::cli
