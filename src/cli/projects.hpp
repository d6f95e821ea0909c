#pragma once
// Grammar of the `projects` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct ProjectCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<ProjectCommands>> subcommand_rows<ProjectCommands>();
}  // namespace torv::cli
