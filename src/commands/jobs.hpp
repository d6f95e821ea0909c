#pragma once
// Execution of the `jobs` commands: the status of background work by id.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct JobCommands;

Result<Output> run_jobs(const GlobalOptions& cli, const JobCommands& command);

}  // namespace torv
