#include "commands/capture.hpp"

namespace torv {

Result<std::string> run_capture(const Cli&, const CaptureCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
