#pragma once
// Execution of the `capture` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_capture(const Cli& cli, const CaptureCommands& command);

}  // namespace torv
