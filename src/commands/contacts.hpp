#pragma once
// Execution of the `contacts` commands: people (create, list, get, note add),
// organisations (create, list, get), contact source links and open loops.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct ContactCommands;

Result<Output> run_contacts(const GlobalOptions& cli, const ContactCommands& command);

}  // namespace torv
