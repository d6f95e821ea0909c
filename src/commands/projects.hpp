#pragma once
// Execution of the `projects` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_projects(const Cli& cli, const ProjectCommands& command);

}  // namespace torv
