/*
 * Builds the remote context a service request runs in: the settings are resolved first, then the
 * HTTP client is built, and each failure is returned before the next step starts.
 */
#include "commands/remote_context.hpp"

#include "cli/global_options.hpp"

namespace torv {

GlobalSettings global_settings(const GlobalOptions& options) {
  return {options.api_url, options.velt_id, options.profile, options.config, options.token};
}

Result<RemoteContext> remote_context_with_timeout(const GlobalOptions& options, bool velt_required,
                                                  int timeout_seconds) {
  auto settings = resolve_request_settings(global_settings(options), velt_required);
  if (!settings) return std::unexpected(settings.error());
  // The client is built only once settings have resolved. Its error text gets a prefix, and the
  // exit status is kFailure.
  auto client = HttpClient::build(timeout_seconds);
  if (!client) {
    return std::unexpected(CliError("Failed to build HTTP client: " + client.error(), exit_status::kFailure));
  }
  return RemoteContext{std::move(*client), std::move(settings->api_url), std::move(settings->token),
                       std::move(settings->velt_id)};
}

}  // namespace torv
