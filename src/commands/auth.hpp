#pragma once
// Execution of the `auth` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_auth(const Cli& cli, const AuthCommands& command);

}  // namespace torv
