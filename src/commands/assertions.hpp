#pragma once
// Execution of the `assertions` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_assertions(const Cli& cli, const AssertionCommands& command);

}  // namespace torv
