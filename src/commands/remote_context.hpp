#pragma once
// The one place that builds the remote context of a service command from the
// command line: the settings resolver's choice, then the HTTP client.
#include "runtime/cli_error.hpp"
#include "runtime/service_settings.hpp"
#include "transport/remote_context.hpp"

namespace torv {

struct GlobalOptions;

// The total time-out of every service request, and the longer one of `ask`.
inline constexpr int kRequestTimeoutSeconds = 30;
inline constexpr int kAskTimeoutSeconds = 90;

// The global options that the settings resolver reads.
GlobalSettings global_settings(const GlobalOptions& options);

// Fails, in this order: configuration (exit 2), no usable token or an expired
// stored one (401, exit 4), a required velt id absent or empty (exit 2), a
// client that cannot be built (exit 1).
Result<RemoteContext> remote_context_with_timeout(const GlobalOptions& options, bool velt_required,
                                                  int timeout_seconds);

}  // namespace torv
