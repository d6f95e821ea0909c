#pragma once
// Grammar of the `capture` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct CaptureCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<CaptureCommands>> subcommand_rows<CaptureCommands>();
}  // namespace torv::cli
