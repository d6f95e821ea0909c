#pragma once
// The preferences executor: set, list, resolve, get, confirm, revoke and
// evidence of the scoped preferences the service keeps in the current velt.
#include <string>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct PreferenceCommands;

// Carries out one `preferences` command: its checks, one request, and the
// reply rendered in the output mode computed after it arrived.
Result<Output> run_preferences(const GlobalOptions& cli, const PreferenceCommands& command);

}  // namespace torv
