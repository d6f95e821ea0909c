#pragma once
// Execution of the `preferences` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_preferences(const Cli& cli, const PreferenceCommands& command);

}  // namespace torv
