#pragma once
// Grammar of the `assertions` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct AssertionCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<AssertionCommands>> subcommand_rows<AssertionCommands>();
}  // namespace torv::cli
