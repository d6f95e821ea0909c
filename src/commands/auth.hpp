#pragma once
// The `auth` commands: they work on the configuration file and the
// environment alone. Nothing is sent anywhere, no HTTP client is built, and
// no output ever shows a stored or given token.
#include <string>

#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct AuthCommands;

// login stores a token with the identity provider's settings in the chosen
// profile; logout removes the stored credentials; status reports what a
// service command would find.
Result<std::string> run_auth(const GlobalOptions& cli, const AuthCommands& command);

}  // namespace torv
