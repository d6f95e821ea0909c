/*
 * Builds the remote context of one service command: it loads the config from the expanded --config
 * path, picks the selected profile, then chooses the token, checks its stored expiry, resolves the
 * velt id, and builds the HTTP client with the given time-out. Each check returns its own CliError
 * before the next step runs, so a missing token is reported ahead of a missing velt id or a client
 * failure.
 */
#include "runtime/remote_context.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "runtime/config.hpp"
#include "runtime/settings.hpp"
#include "runtime/text.hpp"

namespace torv {
namespace {

constexpr const char* kNotAuthenticated =
    "Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN.";
constexpr const char* kTokenExpired = "Access token is present but expired. Refresh it or pass --token.";
constexpr const char* kMissingVelt =
    "Missing velt context. Pass --velt-id, set TORV_VELT_ID, or store velt_id in the selected profile.";

struct TokenChoice {
  std::string token;
  std::optional<std::int64_t> expires_at;  // only for the stored token
};

// A variable that is set but not valid UTF-8 counts as unset.
std::optional<std::string> non_empty_unicode_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0' || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// Order: a non-empty --token, TORV_API_KEY, AUTH0_ACCESS_TOKEN, then the profile's stored token.
// Only the stored token carries an expiry, so a token from the command line or environment is
// never reported as expired.
std::optional<TokenChoice> choose_token(const GlobalOptions& cli, const ProfileConfig* profile) {
  if (cli.token && !cli.token->empty()) return TokenChoice{*cli.token, std::nullopt};
  for (const char* name : {"TORV_API_KEY", "AUTH0_ACCESS_TOKEN"}) {
    if (auto value = non_empty_unicode_env(name)) return TokenChoice{std::move(*value), std::nullopt};
  }
  if (profile != nullptr && profile->auth && profile->auth->access_token) {
    return TokenChoice{*profile->auth->access_token, profile->auth->expires_at};
  }
  return std::nullopt;
}

std::int64_t unix_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // A clock set before the epoch reads as 0.
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

std::optional<std::string> choose_velt_id(const GlobalOptions& cli, const ProfileConfig* profile) {
  // An empty --velt-id is returned as is; with velt_required it then fails instead of using the
  // profile's value.
  if (cli.velt_id) return cli.velt_id;  // given, even empty: no fall-back to the profile
  if (profile != nullptr) return profile->velt_id;
  return std::nullopt;
}

std::string choose_api_url(const GlobalOptions& cli, const ProfileConfig* profile) {
  // Only an api URL equal byte for byte to the built-in default yields to the profile's, so a
  // value differing just by a trailing "/" is kept.
  if (cli.api_url == kDefaultApiUrl && profile != nullptr && profile->api_url) return *profile->api_url;
  return cli.api_url;
}

}  // namespace

Result<RemoteContext> remote_context_with_timeout(const GlobalOptions& cli, bool velt_required, int timeout_seconds) {
  auto config = ConfigFile::load(expand_tilde(cli.config));
  if (!config) return std::unexpected(config.error());
  const ProfileConfig* profile = find_profile(*config, selected_profile_name(cli.profile, *config));

  auto token = choose_token(cli, profile);
  const std::int64_t now = unix_seconds_now();
  // A stored token that is present but empty reaches here and is refused as not authenticated.
  if (!token || token->token.empty()) {
    return std::unexpected(CliError(kNotAuthenticated, exit_status::kUnauthorized, 401));
  }
  // An expiry equal to now already counts as expired: expires_at 1000 at now 1000 fails.
  if (token->expires_at && *token->expires_at <= now) {
    return std::unexpected(CliError(kTokenExpired, exit_status::kUnauthorized, 401));
  }

  auto velt_id = choose_velt_id(cli, profile);
  if (velt_required && (!velt_id || velt_id->empty())) {
    return std::unexpected(CliError::usage(kMissingVelt));
  }

  auto client = HttpClient::build(timeout_seconds);
  if (!client) {
    return std::unexpected(CliError("Failed to build HTTP client: " + client.error(), exit_status::kFailure));
  }
  return RemoteContext{std::move(*client), choose_api_url(cli, profile), std::move(token->token),
                       std::move(velt_id)};
}

}  // namespace torv
