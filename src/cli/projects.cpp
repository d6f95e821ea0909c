#include "cli/projects.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<ProjectCommands>> subcommand_rows<ProjectCommands>() {
  return {};
}

}  // namespace torv::cli
