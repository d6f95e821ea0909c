#pragma once
// Execution of the `jobs` commands: the status of background work by id.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_jobs(const Cli& cli, const JobCommands& command);

}  // namespace torv
