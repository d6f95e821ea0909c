#pragma once
// Execution of the `tasks` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_tasks(const Cli& cli, const TaskCommands& command);

}  // namespace torv
