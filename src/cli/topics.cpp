#include "cli/topics.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<TopicCommands>> subcommand_rows<TopicCommands>() {
  return {};
}

}  // namespace torv::cli
