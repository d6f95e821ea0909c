#include "commands/reminders.hpp"

namespace torv {

Result<std::string> run_reminders(const Cli&, const ReminderCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
