#pragma once
// Grammar of the `auth` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct AuthCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<AuthCommands>> subcommand_rows<AuthCommands>();
}  // namespace torv::cli
