#pragma once
// Execution of the `task-assertions` commands.
#include <string>

#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct TaskAssertionCommands;

Result<std::string> run_task_assertions(const GlobalOptions& cli, const TaskAssertionCommands& command);

}  // namespace torv
