#pragma once
// Execution of the `search` and `ask` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_search(const Cli& cli, const SearchArgs& args);
Result<std::string> run_ask(const Cli& cli, const AskArgs& args);

}  // namespace torv
