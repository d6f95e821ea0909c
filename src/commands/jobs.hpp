#pragma once
// Execution of the `jobs` commands: the status of background work by id.
#include <string>

#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct JobCommands;

Result<std::string> run_jobs(const GlobalOptions& cli, const JobCommands& command);

}  // namespace torv
