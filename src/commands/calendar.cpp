#include "commands/calendar.hpp"

namespace torv {

Result<std::string> run_calendar(const Cli&, const CalendarCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
