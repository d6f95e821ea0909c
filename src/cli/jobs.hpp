#pragma once
// Grammar of the `jobs` commands.
#include <variant>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct JobCommands {
  struct Get {
    StatusGetArgs args;
  };
  std::variant<Get> choice;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const SubcommandRow<JobCommands>> subcommand_rows<JobCommands>();
}  // namespace torv::cli
