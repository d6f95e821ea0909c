#pragma once
// Execution of the `task-assertions` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_task_assertions(const Cli& cli, const TaskAssertionCommands& command);

}  // namespace torv
