#pragma once
// Execution of the `reminders` commands: create, list, due-soon, snooze,
// complete, dismiss.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct ReminderCommands;

Result<Output> run_reminders(const GlobalOptions& cli, const ReminderCommands& command);

}  // namespace torv
