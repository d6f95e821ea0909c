#pragma once
// The dispatcher: carries out one parsed command and returns the text to
// print or the error. It prints nothing itself.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run(Cli cli);

}  // namespace torv
