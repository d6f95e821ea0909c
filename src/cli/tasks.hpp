#pragma once
// Grammar of the `tasks` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct TaskCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<TaskCommands>> subcommand_rows<TaskCommands>();
}  // namespace torv::cli
