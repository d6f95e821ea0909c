#pragma once
// Execution of the `source-links` commands: add, list, remove.
#include <string>

#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct SourceLinkCommands;

Result<std::string> run_source_links(const GlobalOptions& cli, const SourceLinkCommands& command);

}  // namespace torv
