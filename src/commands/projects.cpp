#include "commands/projects.hpp"

namespace torv {

Result<std::string> run_projects(const Cli&, const ProjectCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
