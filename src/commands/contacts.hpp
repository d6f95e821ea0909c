#pragma once
// Execution of the `contacts` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_contacts(const Cli& cli, const ContactCommands& command);

}  // namespace torv
