#include "commands/topics.hpp"

namespace torv {

Result<std::string> run_topics(const Cli&, const TopicCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
