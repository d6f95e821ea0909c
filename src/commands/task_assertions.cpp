#include "commands/task_assertions.hpp"

namespace torv {

Result<std::string> run_task_assertions(const Cli&, const TaskAssertionCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
