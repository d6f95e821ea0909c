/*
 * Builds the constant grammar of the `auth` commands. A field table binds each `login` option,
 * with its value name and help text, to a member of AuthLoginArgs. A subcommand table attaches
 * that field table to Login, while Logout and Status get no fields.
 */
#include "cli/auth.hpp"

namespace torv::cli {
namespace {

std::span<const Field<AuthLoginArgs>> auth_login_fields() {
  using R = AuthLoginArgs;
  static constexpr Field<R> rows[] = {
      optional_text("access_token", "TOKEN", &R::access_token, "Store a bearer token in the selected profile.")
          .secret(),
      optional_text("refresh_token", "TOKEN", &R::refresh_token, "Store a refresh token in the selected profile.")
          .secret(),
      signed_integer("expires_at", "UNIX_SECONDS", &R::expires_at, "Access token expiry as a Unix timestamp."),
      optional_text("auth_domain", "DOMAIN", &R::auth_domain, "Auth0 domain to store with the profile.")
          .env("TORV_AUTH0_DOMAIN"),
      optional_text("auth_client_id", "CLIENT_ID", &R::auth_client_id, "Auth0 client id to store with the profile.")
          .env("TORV_AUTH0_CLIENT_ID"),
      optional_text("auth_audience", "AUDIENCE", &R::auth_audience, "Auth0 audience to store with the profile.")
          .env("TORV_AUTH0_AUDIENCE"),
  };
  // The array is a function-local static constexpr, so the returned span keeps pointing at storage
  // that lasts for the whole program; every rows function in these files relies on the same rule.
  return rows;
}

}  // namespace

std::span<const SubcommandRow<AuthCommands>> auth_command_rows() {
  using S = AuthCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Login, auth_login_fields>("login", "Store a bearer token in the local profile config."),
      subcommand<S, S::Logout>("logout", "Remove stored auth tokens from the local profile config."),
      subcommand<S, S::Status>("status", "Print local auth status without exposing tokens."),
  };
  return rows;
}

}  // namespace torv::cli
