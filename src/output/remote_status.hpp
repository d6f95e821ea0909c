#pragma once
// `jobs get` and `capture status`: the request and the rendering of a job or
// capture status. Builds its own remote context (no velt id needed), GETs the
// primary path and, once, the fallback path when the service answers 404 or
// 405, then renders the reply in the output mode computed after it arrived.
#include <string>
#include <string_view>

#include "cli/global_options.hpp"
#include "output/status.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

Result<std::string> render_remote_status(const GlobalOptions& options, std::string_view label, StatusKind kind,
                                         std::string_view primary_path, std::string_view fallback_path);

}  // namespace torv
