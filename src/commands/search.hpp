#pragma once
// The `search` and `ask` commands: each posts its body (once more to a
// fallback path when the primary answers 404 or 405), turns the reply into an
// output record of its own and renders that record.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_search(const Cli& cli, const SearchArgs& args);
Result<std::string> run_ask(const Cli& cli, const AskArgs& args);

}  // namespace torv
