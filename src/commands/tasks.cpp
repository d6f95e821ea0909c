#include "commands/tasks.hpp"

namespace torv {

Result<std::string> run_tasks(const Cli&, const TaskCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
