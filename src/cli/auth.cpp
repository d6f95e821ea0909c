#include "cli/auth.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<AuthCommands>> subcommand_rows<AuthCommands>() {
  return {};
}

}  // namespace torv::cli
