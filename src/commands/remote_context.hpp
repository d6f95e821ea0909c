#pragma once
// The one place that builds the remote context of a service command from the
// command line: the settings resolver's choice, then the HTTP client.
#include <utility>

#include "runtime/cli_error.hpp"
#include "runtime/service_settings.hpp"
#include "transport/remote_context.hpp"

namespace torv {

struct GlobalOptions;

// The context a kind of request is sent in: whether it needs a velt id, and
// its total time-out. Every command's request is one of these three.
struct ContextRule {
  bool velt_required;
  int timeout_seconds;
};
inline constexpr ContextRule kVeltRequest{true, 30};     // every service command but the two below
inline constexpr ContextRule kStatusRequest{false, 30};  // jobs get, capture status
inline constexpr ContextRule kAskRequest{true, 90};      // ask, whose answer is composed while it waits

// The global options that the settings resolver reads.
GlobalSettings global_settings(const GlobalOptions& options);

// Fails, in this order: configuration (exit 2), no usable token or an expired
// stored one (401, exit 4), a required velt id absent or empty (exit 2), a
// client that cannot be built (exit 1).
Result<RemoteContext> remote_context_with_timeout(const GlobalOptions& options, bool velt_required,
                                                  int timeout_seconds);

// Builds the context by `rule`, then hands it to `send`, whose result is
// returned; the context lives for this request and its fallback only.
template <class Send>
auto with_remote_context(const GlobalOptions& options, ContextRule rule, Send&& send)
    -> decltype(send(std::declval<const RemoteContext&>())) {
  auto context = remote_context_with_timeout(options, rule.velt_required, rule.timeout_seconds);
  if (!context) return std::unexpected(std::move(context.error()));
  return send(*context);
}

}  // namespace torv
