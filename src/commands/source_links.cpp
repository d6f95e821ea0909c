#include "commands/source_links.hpp"

namespace torv {

Result<std::string> run_source_links(const Cli&, const SourceLinkCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
