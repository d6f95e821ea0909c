#pragma once
// Execution of the `calendar` commands.
#include <string>

#include "cli/root.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> run_calendar(const Cli& cli, const CalendarCommands& command);

}  // namespace torv
