#pragma once
// Execution of the `reminders` commands: create, list, due-soon, snooze,
// complete, dismiss.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_reminders(const Cli& cli, const ReminderCommands& command);

}  // namespace torv
