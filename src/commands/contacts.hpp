#pragma once
// Execution of the `contacts` commands: people (create, list, get, note add),
// organisations (create, list, get), contact source links and open loops.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_contacts(const Cli& cli, const ContactCommands& command);

}  // namespace torv
