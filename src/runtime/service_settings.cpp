/*
 * Resolves where a service request goes and as whom, for requests and `auth status` alike.
 * load_selected_config reads the config and names the profile; choose_token, resolve_velt_id and
 * resolve_api_url each apply one fixed order of precedence; resolve_request_settings runs them in
 * sequence and fails at the first missing or expired piece. Environment variables count only when
 * set, non-empty and valid UTF-8.
 */
#include "runtime/service_settings.hpp"

#include <chrono>
#include <cstdlib>

#include "runtime/settings.hpp"
#include "runtime/text.hpp"

namespace torv {
namespace {

constexpr const char* kTokenExpired = "Access token is present but expired. Refresh it or pass --token.";
constexpr const char* kMissingVelt =
    "Missing velt context. Pass --velt-id, set TORV_VELT_ID, or store velt_id in the selected profile.";

constexpr std::string_view kTokenVariables[] = {"TORV_API_KEY", "AUTH0_ACCESS_TOKEN"};

}  // namespace

std::optional<std::string> env_value(std::string_view name) {
  const char* raw = std::getenv(std::string(name).c_str());
  // Unset, empty and non-UTF-8 values all give none, so an empty TORV_API_KEY falls through to
  // AUTH0_ACCESS_TOKEN.
  if (raw == nullptr || *raw == '\0' || !is_valid_utf8(raw)) return std::nullopt;
  return std::string(raw);
}

std::optional<std::string> first_env_value(std::span<const std::string_view> names) {
  for (const auto name : names)
    if (auto value = env_value(name)) return value;
  return std::nullopt;
}

std::int64_t unix_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

Result<SelectedConfig> load_selected_config(const GlobalSettings& settings) {
  SelectedConfig selected;
  selected.path = expand_tilde(settings.config);
  auto file = ConfigFile::load(selected.path);
  if (!file) return std::unexpected(file.error());
  selected.file = std::move(*file);
  selected.profile_name = selected_profile_name(settings.profile, selected.file);
  return selected;
}

TokenChoice choose_token(const GlobalSettings& settings, const ProfileConfig* profile) {
  // A --token that is given but empty is skipped like an absent one.
  if (settings.token && !settings.token->empty()) return {settings.token, std::nullopt};
  if (auto value = first_env_value(kTokenVariables)) return {std::move(value), std::nullopt};
  // Taken whenever the profile has an auth entry, even without an access token, so an expiry can
  // come back with no token.
  if (profile != nullptr && profile->auth) return {profile->auth->access_token, profile->auth->expires_at};
  return {};
}

std::string resolve_api_url(const GlobalSettings& settings, const ProfileConfig* profile) {
  if (settings.api_url == kDefaultApiUrl && profile != nullptr && profile->api_url) return *profile->api_url;
  return settings.api_url;
}

std::optional<std::string> resolve_velt_id(const GlobalSettings& settings, const ProfileConfig* profile) {
  // A --velt-id given as empty is returned as is, not replaced by the profile's.
  if (settings.velt_id) return settings.velt_id;
  if (profile != nullptr) return profile->velt_id;
  return std::nullopt;
}

Result<RequestSettings> resolve_request_settings(const GlobalSettings& settings, bool velt_required) {
  auto config = load_selected_config(settings);
  if (!config) return std::unexpected(config.error());
  const ProfileConfig* profile = config->profile();

  TokenChoice token = choose_token(settings, profile);
  // The token is tested before expiry, so a profile with an expiry but no token reports not
  // authenticated rather than expired.
  if (!token.token || token.token->empty()) {
    return std::unexpected(CliError(std::string(kNotAuthenticatedMessage), exit_status::kUnauthorized, 401));
  }
  if (token.expired(unix_seconds_now())) {
    return std::unexpected(CliError(kTokenExpired, exit_status::kUnauthorized, 401));
  }

  auto velt_id = resolve_velt_id(settings, profile);
  if (velt_required && (!velt_id || velt_id->empty())) return std::unexpected(CliError::usage(kMissingVelt));
  // The token is known non-empty here, which keeps RequestSettings.token never empty.
  return RequestSettings{resolve_api_url(settings, profile), std::move(*token.token), std::move(velt_id)};
}

}  // namespace torv
