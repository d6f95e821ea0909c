#pragma once
// The one resolver of the settings that decide where a service request goes
// and as whom: the configuration file and its selected profile, the bearer
// token, the api URL and the velt id. Service requests and `auth status` both
// use it, so that status reports what a request would use.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/cli_error.hpp"
#include "runtime/config.hpp"

namespace torv {

// The global options the resolver reads, as the command line gave them.
struct GlobalSettings {
  std::string api_url;                 // --api-url, TORV_API_URL or the built-in default
  std::optional<std::string> velt_id;  // --velt-id or TORV_VELT_ID, when given (even empty)
  std::string profile;                 // --profile
  std::string config;                  // --config: any bytes, "~" not yet expanded
  std::optional<std::string> token;    // --token or TORV_TOKEN
};

inline constexpr std::string_view kNotAuthenticatedMessage =
    "Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN.";

// A variable counts when it is set, valid UTF-8 and not empty; it is not trimmed.
std::optional<std::string> env_value(std::string_view name);
// The value of the first of `names` that counts.
std::optional<std::string> first_env_value(std::span<const std::string_view> names);

// Whole seconds since the Unix epoch; a clock set before the epoch gives 0.
std::int64_t unix_seconds_now();

// The configuration file loaded from the expanded --config path (a missing
// file is the empty record), with the name of the selected profile.
struct SelectedConfig {
  std::string path;
  ConfigFile file;
  std::string profile_name;

  // The selected profile's entry, or none.
  const ProfileConfig* profile() const { return find_profile(file, profile_name); }
};
Result<SelectedConfig> load_selected_config(const GlobalSettings& settings);

// The token found by the one order: --token when not empty, TORV_API_KEY,
// AUTH0_ACCESS_TOKEN, then the profile's stored `auth` token. When no option
// or variable gives one, the stored expiry comes along (even without a token).
struct TokenChoice {
  std::optional<std::string> token;  // none when no source gives one; only a stored one can be empty
  std::optional<std::int64_t> stored_expires_at;

  bool expired(std::int64_t now) const { return stored_expires_at && *stored_expires_at <= now; }
};
TokenChoice choose_token(const GlobalSettings& settings, const ProfileConfig* profile);

// The --api-url value, except that the built-in default (byte for byte)
// gives way to the profile's api_url.
std::string resolve_api_url(const GlobalSettings& settings, const ProfileConfig* profile);

// --velt-id whenever given (even empty: no fall-back), else the profile's velt_id.
std::optional<std::string> resolve_velt_id(const GlobalSettings& settings, const ProfileConfig* profile);

// What one service request uses.
struct RequestSettings {
  std::string api_url;  // as given; the transport removes trailing "/"
  std::string token;    // never empty
  std::optional<std::string> velt_id;
};

// Fails, in this order: configuration (exit 2), no usable token or an
// expired stored one (401, exit 4), a required velt id absent or empty
// (exit 2).
Result<RequestSettings> resolve_request_settings(const GlobalSettings& settings, bool velt_required);

}  // namespace torv
