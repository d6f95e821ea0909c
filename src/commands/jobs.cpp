/*
 * Runs the single jobs command: the status of a job by id, passed to get_status_and_render with a
 * CLI path and a /v1 path built from the same id.
 */
#include "commands/jobs.hpp"

#include "cli/global_options.hpp"
#include "cli/jobs.hpp"
#include "commands/request.hpp"

namespace torv {

Result<Output> run_jobs(const GlobalOptions& cli, const JobCommands& command) {
  return std::visit(
      [&](const JobCommands::Get& get) {
        const std::string& id = get.args.id;
        return get_status_and_render(cli, "jobs.get", StatusKind::Job, id_path("/api/cli/jobs/", id),
                                     id_path("/v1/jobs/", id));
      },
      command.choice);
}

}  // namespace torv
