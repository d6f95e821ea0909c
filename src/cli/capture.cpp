#include "cli/capture.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<CaptureCommands>> subcommand_rows<CaptureCommands>() {
  return {};
}

}  // namespace torv::cli
