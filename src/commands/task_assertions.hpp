#pragma once
// Execution of the `task-assertions` commands.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct TaskAssertionCommands;

Result<Output> run_task_assertions(const GlobalOptions& cli, const TaskAssertionCommands& command);

}  // namespace torv
