#include "cli/source_links.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<SourceLinkCommands>> subcommand_rows<SourceLinkCommands>() {
  return {};
}

}  // namespace torv::cli
