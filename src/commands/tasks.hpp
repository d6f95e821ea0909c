#pragma once
// Execution of the `tasks` commands.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct TaskCommands;

Result<Output> run_tasks(const GlobalOptions& cli, const TaskCommands& command);

}  // namespace torv
