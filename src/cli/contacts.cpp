#include "cli/contacts.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<ContactCommands>> subcommand_rows<ContactCommands>() {
  return {};
}

}  // namespace torv::cli
