#pragma once
// Built-in constants of the client.
#include <string_view>

#include "runtime/version.hpp"  // kVersion and kUserAgent, from the project version

namespace torv {

inline constexpr std::string_view kBinaryName = "torv";
inline constexpr std::string_view kPackageName = "torvkit";

// The service's portal; `--api-url` defaults to it and the settings resolver
// compares against it byte for byte.
inline constexpr std::string_view kDefaultApiUrl = "https://portal.torvane.app";

inline constexpr std::string_view kDefaultConfigPath = "~/.config/torvane/config.json";

// The identity provider's settings that `auth login` stores and `auth status`
// reports when neither an option, the environment nor the profile gives one.
inline constexpr std::string_view kDefaultAuthDomain = "torvane.us.auth0.com";
inline constexpr std::string_view kDefaultAuthAudience = "https://api.torvane.app";
inline constexpr std::string_view kDefaultAuthClientId = "WstJ44MuUFVw5cqMuvrJ0aPgu3lR5ho4";

}  // namespace torv
