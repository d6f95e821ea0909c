#include "cli/briefs.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<BriefCommands>> subcommand_rows<BriefCommands>() {
  return {};
}

}  // namespace torv::cli
