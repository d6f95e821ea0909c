#include "commands/jobs.hpp"

namespace torv {

Result<std::string> run_jobs(const Cli&, const JobCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
