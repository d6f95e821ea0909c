#pragma once
// Execution of the `projects` commands: create, list, get, update, archive.
#include <string>

#include "cli/shared_args.hpp"
#include "json/json.hpp"
#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct ProjectCommands;

Result<Output> run_projects(const GlobalOptions& cli, const ProjectCommands& command);

// {"confirm": true|false} with the write context: the body of the
// "id, --confirm" commands (`projects archive`, `source-links remove`).
Result<Json> confirm_body(bool confirm, const AgentWriteArgs& agent);

}  // namespace torv
