#include "commands/search.hpp"

namespace torv {

Result<std::string> run_search(const Cli&, const SearchArgs&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

Result<std::string> run_ask(const Cli&, const AskArgs&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
