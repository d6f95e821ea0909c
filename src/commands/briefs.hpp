#pragma once
// Execution of the `briefs` commands: five kinds of brief, each one POST.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_briefs(const Cli& cli, const BriefCommands& command);

}  // namespace torv
