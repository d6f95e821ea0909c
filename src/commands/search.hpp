#pragma once
// The `search` and `ask` commands: each posts its body (once more to a
// fallback path when the primary answers 404 or 405), turns the reply into an
// output record of its own and renders that record.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct SearchArgs;
struct AskArgs;

Result<Output> run_search(const GlobalOptions& cli, const SearchArgs& args);
Result<Output> run_ask(const GlobalOptions& cli, const AskArgs& args);

}  // namespace torv
