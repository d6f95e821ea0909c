#pragma once
// The `version` command's output and locally made operation ids.
#include <string>
#include <string_view>

#include "runtime/cli_error.hpp"
#include "runtime/output_mode.hpp"

namespace torv {

Result<std::string> render_version(OutputMode mode);

}  // namespace torv
