// The auth commands over a real configuration file in a temporary directory:
// how login and logout rewrite the file, the resolution chains of the identity
// provider settings, and what status reports.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/root.hpp"
#include "commands/auth.hpp"
#include "json/json.hpp"

using namespace torv;
namespace fs = std::filesystem;

namespace {

// Every variable the auth commands or the parser read; cleared for each test
// and restored afterwards.
const char* const kVariables[] = {"TORV_AUTH0_DOMAIN",
                                  "AUTH0_DOMAIN",
                                  "NEXT_PUBLIC_AUTH0_DOMAIN",
                                  "TORV_AUTH0_CLIENT_ID",
                                  "AUTH0_CLI_CLIENT_ID",
                                  "AUTH0_MCP_CLIENT_ID",
                                  "NEXT_PUBLIC_AUTH0_CLIENT_ID",
                                  "AUTH0_CLIENT_ID",
                                  "TORV_AUTH0_AUDIENCE",
                                  "AUTH0_AUDIENCE",
                                  "NEXT_PUBLIC_AUTH0_AUDIENCE",
                                  "TORV_API_KEY",
                                  "AUTH0_ACCESS_TOKEN",
                                  "TORV_TOKEN",
                                  "TORV_VELT_ID",
                                  "TORV_API_URL",
                                  "TORV_CONFIG",
                                  "TORV_AGENT_MODE"};

// The values login stores when no option, variable or stored setting supplies one; the "defaults"
// case of LoginResolutionChains and the expected file of
// LoginCreatesTheFileWithTheResolvedSettings are built from them, so changing one changes both
// expectations.
constexpr const char* kDefaultDomain = "torvane.us.auth0.com";
constexpr const char* kDefaultAudience = "https://api.torvane.app";
constexpr const char* kDefaultClientId = "WstJ44MuUFVw5cqMuvrJ0aPgu3lR5ho4";

// Each test starts with none of kVariables set and with its own empty temporary directory, so
// values from the surrounding shell cannot change a resolution chain.
class AuthCommandTest : public ::testing::Test {
 protected:
  // Only variables that held a value are saved; each is then unset whether it was set or not.
  void SetUp() override {
    for (const char* name : kVariables) {
      if (const char* v = getenv(name)) saved_[name] = v;
      unsetenv(name);
    }
    // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the created directory's
    // path; a failed ASSERT here ends SetUp, and the test body is then skipped.
    std::string pattern = (fs::temp_directory_path() / "torv-auth-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // All listed variables are unset first because the tests call setenv on them directly; only then
  // do the saved values come back, so a variable that was unset before the test is unset again
  // after it.
  void TearDown() override {
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The file lives in conf/, which only put_config creates, so before any put_config neither the
  // file nor its directory exists and a test can check that a command created nothing.
  std::string config_path() const { return (dir_ / "conf" / "config.json").string(); }
  void put_config(const std::string& text) const {
    fs::create_directories(dir_ / "conf");
    std::ofstream(config_path(), std::ios::binary) << text;
  }
  // A missing file gives an empty string, since the failed stream makes the iterator range empty.
  std::string config_text() const {
    std::ifstream in(config_path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  Json config_json() const { return Json::parse(config_text()); }

  // Runs `torv --config <path> --output <mode> auth <args...>`.
  Result<std::string> run(std::vector<std::string> args, const std::string& mode = "json") const {
    // The --config and --output options go before "auth", and the test's words follow it; those
    // words may begin with more global options, as in run({"--profile", "work", "logout"}), which
    // parses as torv --config <path> --output json auth --profile work logout.
    std::vector<std::string> argv = {"torv", "--config", config_path(), "--output", mode, "auth"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto cli = parse_cli(argv);
    EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
    // The parse failure is already recorded by EXPECT_TRUE; returning an error instead of going on
    // keeps std::get from being reached with no parsed value.
    if (!cli) return std::unexpected(CliError::usage("parse failed"));
    // run_auth is handed the whole parsed line, for its global options, along with the auth
    // command chosen inside it.
    return run_auth(*cli, std::get<Commands::Auth>(cli->command.choice).command);
  }
  // When the command fails, the failure is recorded and an empty Json comes back, so the caller's
  // comparisons fail instead of parsing an error.
  Json run_json(std::vector<std::string> args) const {
    auto out = run(std::move(args));
    EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().message());
    return out ? Json::parse(*out) : Json();
  }

  // Holds only the variables that had a value before the test; TearDown restores exactly these.
  std::map<std::string, std::string> saved_;
  fs::path dir_;
};

// Seconds since the Unix epoch, the unit the expires_at values in the status cases use.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The file is not JSON, so reading it would fail as an invalid configuration with exit code 2;
// getting exit code 6 and the device flow message in all three modes shows login stops on the
// missing access token first. A refresh token alone does not stand in for one.
TEST_F(AuthCommandTest, LoginWithoutTokenIsTheDeviceFlowErrorBeforeAnythingIsRead) {
  put_config("not json");
  for (const char* mode : {"human", "json", "ndjson"}) {
    auto out = run({"login", "--refresh-token", "r"}, mode);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().exit_code(), 6);
    EXPECT_EQ(out.error().message(),
              "Device flow is not supported for this client. Browser login is not yet wired in the Brisk CLI. Use "
              "`torv auth login --access-token <token>` or set TORV_TOKEN for non-interactive commands.");
    EXPECT_FALSE(out.error().status().has_value());
  }
  // The unreadable file is left as it was, so the failed login wrote nothing.
  EXPECT_EQ(config_text(), "not json");
}

// No file exists beforehand: login creates conf/config.json, written with two-space indentation,
// keys in a fixed order and version 0.
TEST_F(AuthCommandTest, LoginCreatesTheFileWithTheResolvedSettings) {
  auto out = run({"login", "--access-token", "secret-1"});
  ASSERT_TRUE(out.has_value()) << out.error().message();
  const std::string expected_file = std::string(R"({
  "version": 0,
  "active_profile": "default",
  "profiles": {
    "default": {
      "api_url": "https://portal.torvane.app",
      "auth": {
        "access_token": "secret-1",
        "token_type": "Bearer"
      },
      "auth_settings": {
        "domain": ")") + kDefaultDomain +
                                    R"(",
        "client_id": ")" + kDefaultClientId +
                                    R"(",
        "audience": ")" + kDefaultAudience +
                                    R"("
      }
    }
  }
})";
  EXPECT_EQ(config_text(), expected_file);
  // Only the permission bits are compared (st_mode & 07777): the file that holds the token must be
  // readable and writable by its owner alone.
  struct stat info{};
  ASSERT_EQ(::stat(config_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // Fixed key order; the token itself is never shown.
  EXPECT_EQ(out->find("secret-1"), std::string::npos);
  // The operation id is "auth-login-", the process id, "-" and a part the test does not fix; the
  // check therefore stops at the closing quote of the id and compares only the rest of the record.
  const std::string prefix = "{\"operation_id\":\"auth-login-" + std::to_string(::getpid()) + "-";
  ASSERT_TRUE(out->starts_with(prefix)) << *out;
  const std::size_t id_end = out->find('"', prefix.size());
  EXPECT_EQ(out->substr(id_end),
            "\",\"status\":\"logged_in\",\"profile\":\"default\",\"api_url\":\"https://portal.torvane.app\","
            "\"velt_id\":null,\"access_token_present\":true,\"refresh_token_present\":false,\"expires_at\":null}\n");
}

// The stored profile has unknown keys, extra auth fields and a token inside auth_settings;
// afterwards auth holds only the new token, expiry and token_type, auth_settings loses the unknown
// tenant and the token but keeps domain and client_id and gains the default audience, an empty
// active_profile becomes "default", and version 3 stays.
TEST_F(AuthCommandTest, LoginReplacesCredentialsWholeAndKeepsEveryOtherKey) {
  put_config(R"({"version": 3, "active_profile": "", "zeta": [1], "alpha": {"b": 1, "a": 2},
    "profiles": {
      "default": {"velt_id": "v-old", "api_url": "https://own.example", "note": "keep",
                  "auth": {"access_token": "old", "refresh_token": "old-r", "expires_at": 5, "scope": "x"},
                  "auth_settings": {"domain": "stored.example", "client_id": "stored-cid", "tenant": "t",
                                    "access_token": "leak"}},
      "other": {"auth": {"access_token": "other-token"}, "x": true}}})");
  const Json out = run_json({"login", "--access-token", "new", "--expires-at", "99"});
  EXPECT_EQ(out["refresh_token_present"], false);
  EXPECT_EQ(out["expires_at"], 99);
  EXPECT_EQ(out["api_url"], "https://own.example");
  EXPECT_EQ(out["velt_id"], "v-old");

  const Json expected = Json::parse(R"({"version": 3, "active_profile": "default", "zeta": [1],
    "alpha": {"a": 2, "b": 1},
    "profiles": {
      "default": {"velt_id": "v-old", "api_url": "https://own.example", "note": "keep",
                  "auth": {"access_token": "new", "expires_at": 99, "token_type": "Bearer"},
                  "auth_settings": {"domain": "stored.example", "client_id": "stored-cid",
                                    "audience": "https://api.torvane.app"}},
      "other": {"auth": {"access_token": "other-token"}, "x": true}}})");
  EXPECT_EQ(config_json(), expected);
  // Unknown keys come after the known ones.
  const std::string text = config_text();
  EXPECT_LT(text.find("\"profiles\""), text.find("\"alpha\""));
  EXPECT_LT(text.find("\"auth_settings\""), text.find("\"note\""));
}

// Taken together, the cases give the order for each setting: the command option, then the TORV_
// variable, then the other variables in the order kVariables lists them, then the stored setting,
// then the default. An empty option still wins, and empty stored values are kept, but empty
// variables and variables that are not UTF-8 are skipped.
TEST_F(AuthCommandTest, LoginResolutionChains) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::map<std::string, std::string> env;
    std::string stored_settings;  // the profile's auth_settings, JSON
    std::string domain, client_id, audience;
  };
  const std::vector<Case> cases = {
      {"defaults", {}, {}, "null", kDefaultDomain, kDefaultClientId, kDefaultAudience},
      {"stored", {}, {}, R"({"domain": "s.d", "client_id": "s-c", "audience": "s-a"})", "s.d", "s-c", "s-a"},
      {"stored empty texts count", {}, {}, R"({"domain": "", "client_id": "", "audience": ""})", "", "", ""},
      {"variables beat stored",
       {},
       {{"NEXT_PUBLIC_AUTH0_DOMAIN", "n.d"}, {"AUTH0_CLIENT_ID", "last-c"}, {"NEXT_PUBLIC_AUTH0_AUDIENCE", "n-a"}},
       R"({"domain": "s.d", "client_id": "s-c", "audience": "s-a"})",
       "n.d",
       "last-c",
       "n-a"},
      {"earlier variables first",
       {},
       {{"AUTH0_DOMAIN", "a.d"},
        {"NEXT_PUBLIC_AUTH0_DOMAIN", "n.d"},
        {"AUTH0_CLI_CLIENT_ID", "cli-c"},
        {"AUTH0_MCP_CLIENT_ID", "mcp-c"},
        {"AUTH0_CLIENT_ID", "last-c"},
        {"AUTH0_AUDIENCE", "a-a"}},
       "null",
       "a.d",
       "cli-c",
       "a-a"},
      {"empty variables are passed over",
       {},
       {{"AUTH0_DOMAIN", ""}, {"NEXT_PUBLIC_AUTH0_DOMAIN", "n.d"}, {"AUTH0_MCP_CLIENT_ID", ""}},
       "null",
       "n.d",
       kDefaultClientId,
       kDefaultAudience},
      {"variables that are not UTF-8 are passed over",
       {},
       {{"AUTH0_DOMAIN", "\xFF"}, {"AUTH0_AUDIENCE", "bad\xC3"}},
       R"({"domain": "s.d"})",
       "s.d",
       kDefaultClientId,
       kDefaultAudience},
      {"options beat everything, empty included",
       {"--auth-domain", "", "--auth-client-id", "o-c", "--auth-audience", "o-a"},
       {{"TORV_AUTH0_DOMAIN", "t.d"}, {"TORV_AUTH0_CLIENT_ID", "t-c"}, {"AUTH0_AUDIENCE", "a-a"}},
       R"({"domain": "s.d", "client_id": "s-c", "audience": "s-a"})",
       "",
       "o-c",
       "o-a"},
      {"TORV_ variables through the parser",
       {},
       {{"TORV_AUTH0_DOMAIN", "t.d"},
        {"AUTH0_DOMAIN", "a.d"},
        {"TORV_AUTH0_CLIENT_ID", "t-c"},
        {"TORV_AUTH0_AUDIENCE", "t-a"}},
       "null",
       "t.d",
       "t-c",
       "t-a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case clears every listed variable again, because the cases before it set some of them
    // directly.
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
    // "null" stands for a profile with no auth_settings key; otherwise the JSON is spliced in
    // after velt_id, e.g. {"domain": "s.d"} gives {"profiles": {"default": {"velt_id": "v",
    // "auth_settings": {"domain": "s.d"}}}}.
    const std::string settings = c.stored_settings == "null" ? "" : R"(, "auth_settings": )" + c.stored_settings;
    put_config(R"({"profiles": {"default": {"velt_id": "v")" + settings + "}}}");
    std::vector<std::string> args = {"login", "--access-token", "t"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // A failing login ends the whole test here, since the settings it would have stored cannot be
    // checked.
    ASSERT_TRUE(run(args).has_value());
    const Json stored = config_json()["profiles"]["default"]["auth_settings"];
    EXPECT_EQ(stored, (Json{{"domain", c.domain}, {"client_id", c.client_id}, {"audience", c.audience}}));
  }
}

TEST_F(AuthCommandTest, LoginProfileApiUrlAndVeltId) {
  // --profile work is stored and becomes the active profile; "default" then acts on it.
  ASSERT_TRUE(run({"--profile", "work", "--velt-id", "v-1", "--api-url", "https://custom.example", "login",
                   "--access-token", "t", "--refresh-token", ""})
                  .has_value());
  Json file = config_json();
  EXPECT_EQ(file["active_profile"], "work");
  EXPECT_EQ(file["profiles"]["work"]["velt_id"], "v-1");
  EXPECT_EQ(file["profiles"]["work"]["api_url"], "https://custom.example");
  EXPECT_EQ(file["profiles"]["work"]["auth"]["refresh_token"], "");

  // The default api URL, given explicitly, yields to the profile's; no --velt-id keeps the stored one.
  const Json again = run_json({"--api-url", "https://portal.torvane.app", "login", "--access-token", "t2"});
  EXPECT_EQ(again["profile"], "work");
  EXPECT_EQ(again["api_url"], "https://custom.example");
  EXPECT_EQ(again["velt_id"], "v-1");
  EXPECT_EQ(again["refresh_token_present"], false);
  // The second login acted on the active profile "work", so it never created a "default" entry.
  EXPECT_FALSE(config_json()["profiles"].contains("default"));

  // An empty --velt-id is stored as empty.
  EXPECT_EQ(run_json({"--velt-id", "", "login", "--access-token", "t3"})["velt_id"], "");
  EXPECT_EQ(config_json()["profiles"]["work"]["velt_id"], "");
}

// Only the active profile is cleaned: its auth object goes and the token inside its auth_settings
// goes, while other settings and the "home" profile's token stay; the rewritten file gets version
// 1 although the input had none.
TEST_F(AuthCommandTest, LogoutRemovesStoredSecrets) {
  put_config(R"({"active_profile": "work", "profiles": {
      "work": {"velt_id": "v", "auth": {"access_token": "secret-a", "expires_at": 1},
               "auth_settings": {"domain": "d", "access_token": "secret-b", "other": 1}},
      "home": {"auth": {"access_token": "secret-c"}}}})");
  auto out = run({"logout"}, "human");
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->starts_with("Logged out.\nOperation ID: auth-logout-")) << *out;
  EXPECT_EQ(config_json(), Json::parse(R"({"version": 1, "active_profile": "work", "profiles": {
      "work": {"velt_id": "v", "auth_settings": {"domain": "d", "other": 1}},
      "home": {"auth": {"access_token": "secret-c"}}}})"));
  EXPECT_EQ(config_text().find("secret-a"), std::string::npos);
  EXPECT_EQ(config_text().find("secret-b"), std::string::npos);
}

// A token found only in auth_settings is still a credential, so logout rewrites the file to drop
// it.
TEST_F(AuthCommandTest, LogoutRemovesATokenLeftOnlyInTheSettings) {
  put_config(R"({"profiles": {"default": {"auth_settings": {"audience": "a", "access_token": "secret-b"}}}})");
  ASSERT_TRUE(run({"logout"}).has_value());
  EXPECT_EQ(config_json()["profiles"]["default"], Json::parse(R"({"auth_settings": {"audience": "a"}})"));
}

// With no credentials stored, logout still succeeds and prints its record, here as one ndjson line
// whose type comes first.
TEST_F(AuthCommandTest, LogoutWithoutCredentialsWritesNothing) {
  // No file at all: none is created.
  auto none = run({"logout"}, "ndjson");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->starts_with("{\"type\":\"auth.logout\",\"operation_id\":\"auth-logout-")) << *none;
  EXPECT_TRUE(none->ends_with("\",\"status\":\"logged_out\"}\n")) << *none;
  EXPECT_FALSE(fs::exists(config_path()));

  // A profile without auth, or a name with no entry: the file keeps its text.
  const std::string text = R"({"profiles": {"default": {"auth_settings": {"domain": "d"}}}})";
  put_config(text);
  ASSERT_TRUE(run({"logout"}).has_value());
  // A profile name with no entry in the file leaves it alone as well.
  ASSERT_TRUE(run({"--profile", "nobody", "logout"}).has_value());
  EXPECT_EQ(config_text(), text);
}

// From the cases: --token, TORV_TOKEN, TORV_API_KEY and AUTH0_ACCESS_TOKEN count when not empty
// and are never expired, while a stored token counts even when empty and is expired once its
// expires_at is not after now. Because t is taken before the command runs, the "expiry now" case
// is already expired; "expiry ahead" keeps an hour of margin.
TEST_F(AuthCommandTest, StatusReportsTheTokenAMatchingCommandWouldUse) {
  const std::int64_t t = now();
  struct Case {
    std::string name;
    std::vector<std::string> global_options;
    std::map<std::string, std::string> env;
    std::string auth;  // the profile's auth, JSON, or empty for none
    bool authenticated, present, expired;
    std::string human;
  };
  const std::string not_authenticated =
      "Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN.\n";
  const std::string expired_line = "Access token is present but expired.\n";
  const std::string ok = "Authenticated for https://portal.torvane.app\n";
  const std::vector<Case> cases = {
      {"nothing", {}, {}, "", false, false, false, not_authenticated},
      {"stored without expiry", {}, {}, R"({"access_token": "s"})", true, true, false, ok},
      {"stored empty token counts", {}, {}, R"({"access_token": ""})", true, true, false, ok},
      {"stored, expiry now",
       {},
       {},
       R"({"access_token": "s", "expires_at": )" + std::to_string(t) + "}",
       false,
       true,
       true,
       expired_line},
      {"stored, expiry ahead",
       {},
       {},
       R"({"access_token": "s", "expires_at": )" + std::to_string(t + 3600) + "}",
       true,
       true,
       false,
       ok},
      {"expiry without token", {}, {}, R"({"expires_at": 1})", false, false, true, not_authenticated},
      {"TORV_API_KEY beats an expired stored token",
       {},
       {{"TORV_API_KEY", "k"}},
       R"({"access_token": "s",
       "expires_at": 1})",
       true,
       true,
       false,
       ok},
      {"AUTH0_ACCESS_TOKEN", {}, {{"AUTH0_ACCESS_TOKEN", "k"}}, "", true, true, false, ok},
      {"empty variables are passed over",
       {},
       {{"TORV_API_KEY", ""}, {"AUTH0_ACCESS_TOKEN", ""}},
       R"({"access_token": "s", "expires_at": 1})",
       false,
       true,
       true,
       expired_line},
      {"--token", {"--token", "k"}, {}, R"({"expires_at": 1})", true, true, false, ok},
      {"TORV_TOKEN", {}, {{"TORV_TOKEN", "k"}}, "", true, true, false, ok},
      {"empty --token is passed over", {"--token", ""}, {}, "", false, false, false, not_authenticated},
      {"velt id given empty",
       {"--token", "k", "--velt-id", ""},
       {},
       "",
       true,
       true,
       false,
       "Authenticated for https://portal.torvane.app with velt \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
    // An empty c.auth gives a profile object with no auth key at all.
    put_config(R"({"profiles": {"default": {)" + (c.auth.empty() ? "" : R"("auth": )" + c.auth) + "}}}");
    std::vector<std::string> args = c.global_options;
    args.push_back("status");
    // Each case runs twice, in json and in human mode, so the three flags and the human line are
    // checked for the same state.
    const Json out = run_json(args);
    EXPECT_EQ(out["authenticated"], c.authenticated);
    EXPECT_EQ(out["access_token_present"], c.present);
    EXPECT_EQ(out["access_token_expired"], c.expired);
    auto human = run(args, "human");
    ASSERT_TRUE(human.has_value());
    EXPECT_EQ(*human, c.human);
  }
}

// The JSON record has a fixed key order: audience comes from AUTH0_AUDIENCE over the stored "s-a",
// domain from the stored settings, the client id is not reported, and sub, email and name are null
// here.
TEST_F(AuthCommandTest, StatusRecordAndSettings) {
  put_config(R"({"active_profile": "work", "profiles": {"work": {"api_url": "https://own.example", "velt_id": "v-9",
      "auth": {"access_token": "secret-z"}, "auth_settings": {"domain": "s.d", "audience": "s-a"}}}})");
  // Set directly; TearDown unsets it, since it is one of kVariables.
  setenv("AUTH0_AUDIENCE", "env-aud", 1);
  auto json = run({"status"});
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(*json,
            "{\"authenticated\":true,\"access_token_present\":true,\"access_token_expired\":false,"
            "\"audience\":\"env-aud\",\"domain\":\"s.d\",\"api_url\":\"https://own.example\",\"velt_id\":\"v-9\","
            "\"sub\":null,\"email\":null,\"name\":null}\n");
  auto ndjson = run({"status"}, "ndjson");
  ASSERT_TRUE(ndjson.has_value());
  EXPECT_TRUE(ndjson->starts_with("{\"type\":\"auth.status\",\"authenticated\":true,")) << *ndjson;
  auto human = run({"status"}, "human");
  ASSERT_TRUE(human.has_value());
  EXPECT_EQ(*human, "Authenticated for https://own.example with velt v-9\n");
  // The stored token must not appear in any of the three output modes.
  for (const auto& text : {*json, *ndjson, *human}) EXPECT_EQ(text.find("secret-z"), std::string::npos);
}

// Version 256 makes the file invalid for login, logout and status alike: each fails with exit code
// 2 and a message naming the file path.
TEST_F(AuthCommandTest, BrokenConfigurationFailsEveryCommand) {
  put_config("{\"version\": 256}");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"login", "--access-token", "t"}, {"logout"}, {"status"}}) {
    auto out = run(args);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().exit_code(), 2);
    EXPECT_TRUE(out.error().message().starts_with("Invalid Torvane config at " + config_path() + ": "))
        << out.error().message();
  }
  // None of the failed commands rewrote the file.
  EXPECT_EQ(config_text(), "{\"version\": 256}");
}

}  // namespace
