#include "commands/contacts.hpp"

namespace torv {

Result<std::string> run_contacts(const Cli&, const ContactCommands&) {
  return std::unexpected(CliError("this command is not available yet", exit_status::kFailure));
}

}  // namespace torv
