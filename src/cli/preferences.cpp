#include "cli/preferences.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<PreferenceCommands>> subcommand_rows<PreferenceCommands>() {
  return {};
}

}  // namespace torv::cli
