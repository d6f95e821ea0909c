#pragma once
// Execution of the `briefs` commands: five kinds of brief, each one POST.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct BriefCommands;

Result<Output> run_briefs(const GlobalOptions& cli, const BriefCommands& command);

}  // namespace torv
