#pragma once
// Grammar of the `source-links` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct SourceLinkCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<SourceLinkCommands>> subcommand_rows<SourceLinkCommands>();
}  // namespace torv::cli
