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
std::span<const SubcommandRow<JobCommands>> job_command_rows();
}  // namespace torv::cli
