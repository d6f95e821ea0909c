// Grammar of the `auth` commands: help tables and parse edge cases.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "cli/root.hpp"
#include "grammar_support.hpp"

using namespace torv;
using grammar_test::parse_words;

namespace {

// The order of these three names matters: SetUp appends one saved slot per name in this order, and
// TearDown restores by index, so saved_[i] always belongs to kAuthEnv[i].
const char* const kAuthEnv[] = {"TORV_AUTH0_DOMAIN", "TORV_AUTH0_CLIENT_ID", "TORV_AUTH0_AUDIENCE"};

// Sets the three login variables for one test and restores them after.
class AuthGrammar : public ::testing::Test {
 protected:
  // Records each variable's prior value and then unsets it, so every test starts with none of the
  // three set. The empty `none` record in LoginFillsOptionsAndEnvironmentFallbacks depends on
  // this, because a value from the outer shell would otherwise become a fallback.
  void SetUp() override {
    for (const char* name : kAuthEnv) {
      const char* v = getenv(name);
      // nullopt means "was unset", which is kept apart from "was set to an empty string", so
      // TearDown can put back exactly what it found.
      saved_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      // The overwrite flag 1 replaces any value a test set with setenv; names that were unset
      // before are unset again.
      if (saved_[i]) setenv(kAuthEnv[i], saved_[i]->c_str(), 1);
      else unsetenv(kAuthEnv[i]);
    }
  }
  // Holds one slot per entry of kAuthEnv, in the same order.
  std::vector<std::optional<std::string>> saved_;
};

// Prepends "auth login", parses, and unwraps the Auth and Login alternatives. A parse failure
// records a non-fatal failure with the parser's text and returns default args, so the calling test
// keeps running. A parse into another command would make std::get throw bad_variant_access.
AuthLoginArgs login(std::vector<std::string> args) {
  args.insert(args.begin(), {"auth", "login"});
  auto cli = parse_words(args);
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli) return {};
  return std::get<AuthCommands::Login>(std::get<Commands::Auth>(cli->command.choice).command.choice).args;
}

// All three variables are set here so that each Auth0 option's help line ends with its "[env:
// NAME=value]" suffix. The entries must match in declaration order.
TEST_F(AuthGrammar, HelpListsEveryOptionInOrder) {
  setenv("TORV_AUTH0_DOMAIN", "tenant.example", 1);
  setenv("TORV_AUTH0_CLIENT_ID", "cid", 1);
  setenv("TORV_AUTH0_AUDIENCE", "https://aud.example", 1);
  EXPECT_EQ(grammar_test::command_help({"auth"}).about, "Inspect or update local authentication state.");
  const auto help = grammar_test::command_help({"auth", "login"});
  EXPECT_EQ(help.about, "Store a bearer token in the local profile config.");
  EXPECT_EQ(
      help.entries(),
      (std::vector<std::string>{
          "--access-token <TOKEN> Store a bearer token in the selected profile.",
          "--refresh-token <TOKEN> Store a refresh token in the selected profile.",
          "--expires-at <UNIX_SECONDS> Access token expiry as a Unix timestamp.",
          "--auth-domain <DOMAIN> Auth0 domain to store with the profile. [env: TORV_AUTH0_DOMAIN=tenant.example]",
          "--auth-client-id <CLIENT_ID> Auth0 client id to store with the profile. [env: TORV_AUTH0_CLIENT_ID=cid]",
          "--auth-audience <AUDIENCE> Auth0 audience to store with the profile. [env: "
          "TORV_AUTH0_AUDIENCE=https://aud.example]",
      }));
  // logout and status declare no options, so their entry lists are empty.
  const auto logout = grammar_test::command_help({"auth", "logout"});
  EXPECT_EQ(logout.about, "Remove stored auth tokens from the local profile config.");
  EXPECT_TRUE(logout.entries().empty());
  const auto status = grammar_test::command_help({"auth", "status"});
  EXPECT_EQ(status.about, "Print local auth status without exposing tokens.");
  EXPECT_TRUE(status.entries().empty());
}

TEST_F(AuthGrammar, LoginFillsOptionsAndEnvironmentFallbacks) {
  const AuthLoginArgs none = login({});
  EXPECT_FALSE(none.access_token || none.refresh_token || none.expires_at || none.auth_domain || none.auth_client_id ||
               none.auth_audience);

  // Empty strings count as present values, not as absent ones. The `=` form keeps the leading
  // minus attached to --expires-at, and -9223372036854775808 is INT64_MIN, the lowest value the
  // field holds.
  const AuthLoginArgs all = login({"--access-token", "", "--refresh-token", "r", "--expires-at=-9223372036854775808",
                                   "--auth-domain", "", "--auth-client-id", "c", "--auth-audience", "a"});
  EXPECT_EQ(all.access_token, std::optional<std::string>(""));
  EXPECT_EQ(all.refresh_token, std::optional<std::string>("r"));
  EXPECT_EQ(all.expires_at, std::optional<std::int64_t>(INT64_MIN));
  EXPECT_EQ(all.auth_domain, std::optional<std::string>(""));
  EXPECT_EQ(all.auth_client_id, std::optional<std::string>("c"));
  EXPECT_EQ(all.auth_audience, std::optional<std::string>("a"));

  // Only domain and audience are set. The domain comes from the environment, the command-line
  // audience wins over the environment one, and the client id stays empty.
  setenv("TORV_AUTH0_DOMAIN", "env.example", 1);
  setenv("TORV_AUTH0_AUDIENCE", "env-aud", 1);
  const AuthLoginArgs from_env = login({"--auth-audience", "opt-aud"});
  EXPECT_EQ(from_env.auth_domain, std::optional<std::string>("env.example"));
  EXPECT_EQ(from_env.auth_audience, std::optional<std::string>("opt-aud"));
  EXPECT_FALSE(from_env.auth_client_id.has_value());
}

TEST_F(AuthGrammar, ParseErrors) {
  struct Case {
    std::vector<std::string> args;
    cli::ErrorKind kind;
  };
  // Cases: login options given to logout or status are unknown there. 1.5 and "soon" are not
  // integers, and 9223372036854775808 is INT64_MAX + 1, so each fails with InvalidValue. Repeating
  // --access-token is refused. A bare "auth" asks for help, but adding the global --json turns the
  // same gap into MissingSubcommand.
  const std::vector<Case> cases = {
      {{"auth", "logout", "--access-token", "x"}, cli::ErrorKind::UnknownArgument},
      {{"auth", "status", "--refresh-token", "x"}, cli::ErrorKind::UnknownArgument},
      {{"auth", "login", "--expires-at", "1.5"}, cli::ErrorKind::InvalidValue},
      {{"auth", "login", "--expires-at", "9223372036854775808"}, cli::ErrorKind::InvalidValue},
      {{"auth", "login", "--expires-at", "soon"}, cli::ErrorKind::InvalidValue},
      {{"auth", "login", "--access-token", "a", "--access-token", "b"}, cli::ErrorKind::UsedMultipleTimes},
      {{"auth"}, cli::ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand},
      {{"auth", "--json"}, cli::ErrorKind::MissingSubcommand},
  };
  for (const auto& c : cases) {
    auto cli = parse_words(c.args);
    // ASSERT stops at the first case that wrongly parses, before error() is read on a success; the
    // last word labels the case.
    ASSERT_FALSE(cli.has_value()) << c.args.back();
    EXPECT_EQ(cli.error().kind, c.kind) << c.args.back();
  }
  // Positive control: status with no options parses to the Status alternative.
  auto status = parse_words({"auth", "status"});
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(
      std::holds_alternative<AuthCommands::Status>(std::get<Commands::Auth>(status->command.choice).command.choice));
}

}  // namespace
