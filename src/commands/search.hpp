#pragma once
// The `search` and `ask` commands: each posts its body (once more to a
// fallback path when the primary answers 404 or 405), turns the reply into an
// output record of its own and renders that record.
#include <string>

#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct SearchArgs;
struct AskArgs;

Result<std::string> run_search(const GlobalOptions& cli, const SearchArgs& args);
Result<std::string> run_ask(const GlobalOptions& cli, const AskArgs& args);

}  // namespace torv
