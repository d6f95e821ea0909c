#include "commands/assertions.hpp"

namespace torv {

Result<std::string> run_assertions(const Cli&, const AssertionCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
