#pragma once
// Execution of the `calendar` commands: events list, get and upsert (a JSON
// document from a file, sent with PUT), and meeting preparation.
#include <string>

#include "json/json.hpp"
#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct CalendarCommands;

Result<Output> run_calendar(const GlobalOptions& cli, const CalendarCommands& command);

// The upsert payload from the document at `path` (already expanded): read as
// UTF-8, parsed as one JSON object or array, and shaped by
// `shape_upsert_payload`. Every failure is a usage error naming the path.
Result<Json> read_upsert_payload(const std::string& path);

// An object with "events" as it is; an array as {"events": array}; any other
// value as {"events": [value]}.
Json shape_upsert_payload(Json document);

}  // namespace torv
