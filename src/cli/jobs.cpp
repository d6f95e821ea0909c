/*
 * Defines the `jobs` grammar: one `get` subcommand that reuses the shared status lookup record.
 */
#include "cli/jobs.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
std::span<const SubcommandRow<JobCommands>> job_command_rows() {
  static constexpr SubcommandRow<JobCommands> rows[] = {
      subcommand<JobCommands, JobCommands::Get, status_get_fields>("get", "Fetch a job status by id."),
  };
  return rows;
}

}  // namespace torv::cli
