#pragma once
// The dispatcher: carries out one parsed command and returns the text to
// print or the error. It prints nothing itself.
#include <string>

#include "runtime/cli_error.hpp"

namespace torv {

struct Cli;

Result<std::string> run(Cli cli);

}  // namespace torv
