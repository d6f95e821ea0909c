#include "cli/task_assertions.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<TaskAssertionCommands>> subcommand_rows<TaskAssertionCommands>() {
  return {};
}

}  // namespace torv::cli
