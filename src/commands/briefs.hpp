#pragma once
// Execution of the `briefs` commands: five kinds of brief, each one POST.
#include <string>

#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct BriefCommands;

Result<std::string> run_briefs(const GlobalOptions& cli, const BriefCommands& command);

}  // namespace torv
