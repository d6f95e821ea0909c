#include "cli/jobs.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {

template <>
std::span<const SubcommandRow<JobCommands>> subcommand_rows<JobCommands>() {
  static constexpr SubcommandRow<JobCommands> rows[] = {
      subcommand<JobCommands, JobCommands::Get>("get", "Fetch a job status by id."),
  };
  return rows;
}

}  // namespace torv::cli
