#include "output/remote_status.hpp"

#include "runtime/remote_context.hpp"
#include "transport/json_transport.hpp"

namespace torv {
namespace {

constexpr int kStatusTimeoutSeconds = 30;

// The reply of the primary path, or of the fallback path when the primary
// one is unknown to the service; the context lives for these requests only.
Result<Json> fetch_status(const GlobalOptions& options, std::string_view primary_path, std::string_view fallback_path) {
  auto context = remote_context_with_timeout(options, /*velt_required=*/false, kStatusTimeoutSeconds);
  if (!context) return std::unexpected(context.error());
  return with_fallback(primary_path, fallback_path, [&](std::string_view path) { return get_json(*context, path); });
}

}  // namespace

Result<std::string> render_remote_status(const GlobalOptions& options, std::string_view label, StatusKind kind,
                                         std::string_view primary_path, std::string_view fallback_path) {
  auto reply = fetch_status(options, primary_path, fallback_path);
  if (!reply) return std::unexpected(reply.error());
  return render_status_reply(options.effective_output(), label, kind, *reply);
}

}  // namespace torv
