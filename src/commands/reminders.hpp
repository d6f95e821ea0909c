#pragma once
// Execution of the `reminders` commands: create, list, due-soon, snooze,
// complete, dismiss.
#include <string>

#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct ReminderCommands;

Result<std::string> run_reminders(const GlobalOptions& cli, const ReminderCommands& command);

}  // namespace torv
