#pragma once
// Grammar of the `preferences` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct PreferenceCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<PreferenceCommands>> subcommand_rows<PreferenceCommands>();
}  // namespace torv::cli
