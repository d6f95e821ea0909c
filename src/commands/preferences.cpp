#include "commands/preferences.hpp"

namespace torv {

Result<std::string> run_preferences(const Cli&, const PreferenceCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
