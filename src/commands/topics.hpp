#pragma once
// Execution of the `topics` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_topics(const Cli& cli, const TopicCommands& command);

}  // namespace torv
