#pragma once
// Execution of the `source-links` commands: add, list, remove.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_source_links(const Cli& cli, const SourceLinkCommands& command);

}  // namespace torv
