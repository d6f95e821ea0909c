#pragma once
// Grammar of the `auth` commands: login (with the token and identity provider
// settings to store), logout and status (no options of their own).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "cli/record.hpp"

namespace torv {

struct AuthLoginArgs {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::int64_t> expires_at;
  std::optional<std::string> auth_domain;
  std::optional<std::string> auth_client_id;
  std::optional<std::string> auth_audience;
};

struct AuthCommands {
  struct Login {
    AuthLoginArgs args;
  };
  struct Logout {};
  struct Status {};
  std::variant<Login, Logout, Status> choice;
};

}  // namespace torv

namespace torv::cli {
std::span<const SubcommandRow<AuthCommands>> auth_command_rows();
}  // namespace torv::cli
