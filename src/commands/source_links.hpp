#pragma once
// Execution of the `source-links` commands: add, list, remove.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct SourceLinkCommands;

Result<Output> run_source_links(const GlobalOptions& cli, const SourceLinkCommands& command);

}  // namespace torv
