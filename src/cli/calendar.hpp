#pragma once
// Grammar of the `calendar` commands (not built yet).
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct CalendarCommands {
  struct Placeholder {};
  std::variant<Placeholder> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<CalendarCommands>> subcommand_rows<CalendarCommands>();
}  // namespace torv::cli
