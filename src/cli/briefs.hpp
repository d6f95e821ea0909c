#pragma once
// Grammar of the `briefs` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct BriefCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<BriefCommands>> subcommand_rows<BriefCommands>();
}  // namespace torv::cli
