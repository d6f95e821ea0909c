#pragma once
// The local configuration file: profiles, stored credentials and identity
// provider settings. Keys the client does not know are kept at every level
// and written back after the known ones.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

using ExtraKeys = std::map<std::string, Json>;  // ascending byte order

struct AuthConfig {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::int64_t> expires_at;
  std::optional<std::string> token_type;
  ExtraKeys extra;
};

struct AuthSettings {
  std::optional<std::string> domain;
  std::optional<std::string> client_id;
  std::optional<std::string> audience;
  ExtraKeys extra;
};

struct ProfileConfig {
  std::optional<std::string> api_url;
  std::optional<std::string> velt_id;
  std::optional<AuthConfig> auth;
  std::optional<AuthSettings> auth_settings;
  ExtraKeys extra;
};

struct ConfigFile {
  std::uint8_t version = 0;
  std::string active_profile;
  std::map<std::string, ProfileConfig> profiles;
  ExtraKeys extra;

  // A missing file reads as the plain empty record (version 0, no active
  // profile); any other failure is a CliError with exit status 2.
  static Result<ConfigFile> load(const std::string& path);

  // The pretty-printed text of the whole file, or the serialisation error
  // (exit status 1) that leaves the disk untouched.
  Result<std::string> to_text() const;
};

// "~" and "~/..." expanded with HOME; every other path unchanged, byte for byte.
std::string expand_tilde(const std::string& path);

// The --profile value, except that "default" gives way to a non-empty
// active_profile.
std::string selected_profile_name(const std::string& profile_flag, const ConfigFile& config);

// The profile of that name, or none.
const ProfileConfig* find_profile(const ConfigFile& config, const std::string& name);

}  // namespace torv
