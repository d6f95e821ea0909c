#include "commands/briefs.hpp"

namespace torv {

Result<std::string> run_briefs(const Cli&, const BriefCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
