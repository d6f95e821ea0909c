#pragma once
// The remote context of one service command: the HTTP client with its total
// time-out, the api URL, the bearer token and the velt id, resolved from the
// command line, the environment and the configuration file.
#include <optional>
#include <string>

#include "cli/global_options.hpp"
#include "runtime/cli_error.hpp"
#include "transport/http_client.hpp"

namespace torv {

struct RemoteContext {
  HttpClient client;
  std::string api_url;  // as given; the transport removes trailing "/"
  std::string token;    // never empty
  std::optional<std::string> velt_id;
};

// Fails, in this order: configuration (exit 2), no usable token or an expired
// stored one (401, exit 4), a required velt id absent or empty (exit 2), a
// client that cannot be built (exit 1).
Result<RemoteContext> remote_context_with_timeout(const GlobalOptions& cli, bool velt_required, int timeout_seconds);

}  // namespace torv
