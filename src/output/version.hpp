#pragma once
// The `version` command's output and locally made operation ids.
#include <string>
#include <string_view>

#include "runtime/cli_error.hpp"
#include "runtime/output_mode.hpp"

namespace torv {

// "torv 0.1.0", or the version record in its fixed key order ("type" first in
// ndjson), with a line end.
Result<std::string> render_version(OutputMode mode);

// An operation id made on the client: the name with "." and "_" replaced by
// "-", then "-", the process id, "-" and the nanoseconds since the Unix epoch
// (0 when the clock stands before it).
std::string local_operation_id(std::string_view name);

}  // namespace torv
