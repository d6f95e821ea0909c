#pragma once
// Grammar of the `topics` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct TopicCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<TopicCommands>> subcommand_rows<TopicCommands>();
}  // namespace torv::cli
