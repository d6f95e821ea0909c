#pragma once
// Execution of the `assertions` commands.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct AssertionCommands;

Result<Output> run_assertions(const GlobalOptions& cli, const AssertionCommands& command);

}  // namespace torv
