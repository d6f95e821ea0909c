#pragma once
// Grammar of the `task-assertions` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct TaskAssertionCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<TaskAssertionCommands>> subcommand_rows<TaskAssertionCommands>();
}  // namespace torv::cli
