#pragma once
// The dispatcher: carries out one parsed command and returns the output
// to print or the error. It prints nothing itself.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct Cli;

Result<Output> run(Cli cli);

}  // namespace torv
