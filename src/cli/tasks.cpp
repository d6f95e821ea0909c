#include "cli/tasks.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<TaskCommands>> subcommand_rows<TaskCommands>() {
  return {};
}

}  // namespace torv::cli
