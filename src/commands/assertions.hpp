#pragma once
// Execution of the `assertions` commands.
#include <string>

#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct AssertionCommands;

Result<std::string> run_assertions(const GlobalOptions& cli, const AssertionCommands& command);

}  // namespace torv
