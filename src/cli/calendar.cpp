#include "cli/calendar.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<CalendarCommands>> subcommand_rows<CalendarCommands>() {
  return {};
}

}  // namespace torv::cli
