#include "commands/auth.hpp"

namespace torv {

Result<std::string> run_auth(const Cli&, const AuthCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
