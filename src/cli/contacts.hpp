#pragma once
// Grammar of the `contacts` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct ContactCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<ContactCommands>> subcommand_rows<ContactCommands>();
}  // namespace torv::cli
