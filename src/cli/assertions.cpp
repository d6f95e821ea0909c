#include "cli/assertions.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<AssertionCommands>> subcommand_rows<AssertionCommands>() {
  return {};
}

}  // namespace torv::cli
