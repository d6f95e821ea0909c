// The remote context: configuration, profile, token, velt id and api URL, in
// their order of failure; the requests made in a context; and the command
// layer's request steps, which build the context before anything is sent.
#include <gtest/gtest.h>

#include <chrono>

#include "cli/auth.hpp"
#include "cli/global_options.hpp"
#include "commands/auth.hpp"
#include "commands/remote_context.hpp"
#include "commands/request.hpp"
#include "runtime/settings.hpp"
#include "support.hpp"
#include "transport/json_transport.hpp"

using namespace torv;
using namespace torv::test;

namespace {

// Messages are compared by prefix in the ordering test and exactly in the request-layer test.
constexpr const char* kNotAuthenticated =
    "Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN.";
constexpr const char* kExpired = "Access token is present but expired. Refresh it or pass --token.";
constexpr const char* kMissingVelt =
    "Missing velt context. Pass --velt-id, set TORV_VELT_ID, or store velt_id in the selected profile.";

// Current Unix time in whole seconds; the expiry cases are built relative to it.
long long now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A configuration with one profile "work" holding the given members.
std::string work_profile(const std::string& members, const std::string& active = "") {
  return R"({"version": 1, "active_profile": ")" + active + R"(", "profiles": {"work": {)" + members + "}}}";
}

// A script rule with only a reply body {"ok":true}; tests below send several requests against this
// single rule and expect each to succeed.
Json ok_rule_json() { return {{"body_json", {{"ok", true}}}}; }

// Wraps token members in the profile's "auth" object.
std::string stored_token(const std::string& auth) { return R"("auth": {)" + auth + "}"; }

// HOME points at a temporary directory so "~" in the config path resolves inside it. The two token
// variables are unset in SetUp so that values from the host cannot decide a case.
class RemoteContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_network_env(env_);
    env_.set("HOME", home_.path());
    env_.unset("TORV_API_KEY");
    env_.unset("AUTH0_ACCESS_TOKEN");
  }

  // Options as the command line would give them by default, with the config path under "~".
  GlobalOptions options() const {
    GlobalOptions cli;
    cli.api_url = std::string(kDefaultApiUrl);
    cli.profile = "default";
    cli.config = "~/.config/torvane/config.json";
    return cli;
  }

  // Writes the file at the path that options() names once "~" is expanded to the temporary HOME.
  void write_config(const std::string& text) const { home_.write(".config/torvane/config.json", text); }

  TempDir home_;
  ScopedEnv env_;
};

// velt_id is nullopt when none was resolved and "" when an empty --velt-id was passed, which are
// distinct outcomes.
struct Expected {
  std::string token;
  std::optional<std::string> velt_id;
  std::string api_url = std::string(kDefaultApiUrl);
};

// Token failures carry status 401 and exit code 4; configuration and velt failures have no status
// and exit code 2.
struct Failure {
  std::string message;  // a prefix for configuration errors
  std::optional<int> status;
  int exit_code;
};

// Cases use designated initializers, so any field a case leaves out means no file, no flag, no
// variable and the default profile.
struct Case {
  const char* name = "";
  std::optional<std::string> config = std::nullopt;  // none: no file
  std::optional<std::string> token = std::nullopt;
  std::optional<std::string> velt_id = std::nullopt;
  std::string profile = "default";
  std::optional<std::string> api_url = std::nullopt;
  std::vector<std::pair<std::string, std::string>> env = {};
  bool velt_required = true;
  std::optional<Expected> expected = std::nullopt;
  std::optional<Failure> failure = std::nullopt;
};

}  // namespace

// Checks that a config error beats a token problem, a token problem beats expiry of nothing else,
// expiry beats a velt problem, and the api URL is resolved last.
TEST_F(RemoteContextTest, ResolvesInOrderAndFailsWithTheFirstProblem) {
  // past is ten seconds ago, and now_text is the current second, which already counts as expired.
  const std::string past = std::to_string(now() - 10);
  const std::string now_text = std::to_string(now());
  const std::string future = std::to_string(now() + 3600);
  const Failure not_authenticated{kNotAuthenticated, 401, 4};
  const Failure expired{kExpired, 401, 4};
  const Failure missing_velt{kMissingVelt, std::nullopt, 2};

  // Worked cases: an empty --token falls through to TORV_API_KEY, and a non-UTF-8 TORV_API_KEY
  // counts as unset, so AUTH0_ACCESS_TOKEN wins. An empty --velt-id is kept as "" and never
  // replaced by the profile's. An --api-url equal to the default yields to the profile's URL, and
  // the profile "default" yields to the active one.
  const Case cases[] = {
      {.name = "no file and no token", .failure = not_authenticated},
      {.name = "invalid file beats token and velt",
       .config = "{not json",
       .token = "t",
       .velt_id = "v",
       .failure = Failure{"Invalid Torvane config at ", std::nullopt, 2}},
      {.name = "wrong type in file",
       .config = R"({"profiles": []})",
       .token = "t",
       .velt_id = "v",
       .failure = Failure{"Invalid Torvane config at ", std::nullopt, 2}},
      {.name = "--token wins",
       .token = "flag",
       .velt_id = "v",
       .env = {{"TORV_API_KEY", "key"}},
       .expected = Expected{"flag", "v"}},
      {.name = "empty --token falls through",
       .token = "",
       .velt_id = "v",
       .env = {{"TORV_API_KEY", "key"}},
       .expected = Expected{"key", "v"}},
      {.name = "TORV_API_KEY before AUTH0_ACCESS_TOKEN",
       .velt_id = "v",
       .env = {{"TORV_API_KEY", "key"}, {"AUTH0_ACCESS_TOKEN", "auth0"}},
       .expected = Expected{"key", "v"}},
      {.name = "empty or non-UTF-8 variables count as unset",
       .velt_id = "v",
       .env = {{"TORV_API_KEY", "k\xFF"}, {"AUTH0_ACCESS_TOKEN", "auth0"}},
       .expected = Expected{"auth0", "v"}},
      {.name = "stored token last",
       .config = work_profile(stored_token(R"("access_token": "stored")"), "work"),
       .velt_id = "v",
       .env = {{"TORV_API_KEY", ""}, {"AUTH0_ACCESS_TOKEN", ""}},
       .expected = Expected{"stored", "v"}},
      {.name = "environment token skips the expiry of the stored one",
       .config = work_profile(stored_token(R"("access_token": "old", "expires_at": )" + past), "work"),
       .velt_id = "v",
       .env = {{"TORV_API_KEY", "key"}},
       .expected = Expected{"key", "v"}},
      {.name = "stored token expiring now is expired",
       .config = work_profile(stored_token(R"("access_token": "old", "expires_at": )" + now_text), "work"),
       .velt_id = "v",
       .failure = expired},
      {.name = "stored token expiring later is valid",
       .config = work_profile(stored_token(R"("access_token": "fresh", "expires_at": )" + future), "work"),
       .velt_id = "v",
       .expected = Expected{"fresh", "v"}},
      {.name = "expiry without token is not authenticated",
       .config = work_profile(stored_token(R"("expires_at": )" + past), "work"),
       .velt_id = "v",
       .failure = not_authenticated},
      {.name = "empty stored token is not authenticated, even expired",
       .config = work_profile(stored_token(R"("access_token": "", "expires_at": )" + past), "work"),
       .velt_id = "v",
       .failure = not_authenticated},
      {.name = "token checked before velt id", .failure = not_authenticated},
      {.name = "expiry checked before velt id",
       .config = work_profile(stored_token(R"("access_token": "old", "expires_at": )" + past), "work"),
       .failure = expired},
      {.name = "no velt id anywhere", .token = "t", .failure = missing_velt},
      {.name = "no velt id, not required", .token = "t", .velt_required = false, .expected = Expected{"t", {}}},
      {.name = "empty --velt-id does not fall back to the profile",
       .config = work_profile(R"("velt_id": "profile-velt")", "work"),
       .token = "t",
       .velt_id = "",
       .failure = missing_velt},
      {.name = "empty --velt-id, not required",
       .config = work_profile(R"("velt_id": "profile-velt")", "work"),
       .token = "t",
       .velt_id = "",
       .velt_required = false,
       .expected = Expected{"t", ""}},
      {.name = "profile velt id",
       .config = work_profile(R"("velt_id": "profile-velt")", "work"),
       .token = "t",
       .expected = Expected{"t", "profile-velt"}},
      {.name = "velt id taken unchanged",
       .token = "t",
       .velt_id = " not a uuid \xE2\x9C\x93",
       .expected = Expected{"t", " not a uuid \xE2\x9C\x93"}},
      {.name = "explicit default api URL yields to the profile",
       .config = work_profile(R"("api_url": "http://127.0.0.1:9/")", "work"),
       .token = "t",
       .velt_id = "v",
       .api_url = std::string(kDefaultApiUrl),
       .expected = Expected{"t", "v", "http://127.0.0.1:9/"}},
      {.name = "another api URL beats the profile",
       .config = work_profile(R"("api_url": "http://127.0.0.1:9/")", "work"),
       .token = "t",
       .velt_id = "v",
       .api_url = "http://127.0.0.1:8",
       .expected = Expected{"t", "v", "http://127.0.0.1:8"}},
      {.name = "profile named but missing: options alone",
       .config = work_profile(R"("velt_id": "w")"),
       .token = "t",
       .velt_id = "v",
       .profile = "absent",
       .expected = Expected{"t", "v"}},
      {.name = "explicit profile beats active profile",
       .config = R"({"active_profile": "work", "profiles": {"work": {"velt_id": "w"}, "home": {"velt_id": "h"}}})",
       .token = "t",
       .profile = "home",
       .expected = Expected{"t", "h"}},
      {.name = "default profile is replaced by the active one",
       .config = R"({"active_profile": "work", "profiles": {"work": {"velt_id": "w"}, "default": {"velt_id": "d"}}})",
       .token = "t",
       .expected = Expected{"t", "w"}},
  };
  // Every case starts from no config file; the error_code overload keeps a file that is already
  // absent from throwing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    std::filesystem::remove(home_.file(".config/torvane/config.json"), ignored);
    if (c.config) write_config(*c.config);
    // A fresh ScopedEnv per iteration, destroyed at the end of it, holds this case's variables.
    ScopedEnv vars;
    for (const auto& [name, value] : c.env) vars.set(name, value);
    GlobalOptions cli = options();
    cli.token = c.token;
    cli.velt_id = c.velt_id;
    cli.profile = c.profile;
    if (c.api_url) cli.api_url = *c.api_url;

    // The timeout of 30 seconds is not checked here; only the resolved fields and errors are.
    const auto ctx = remote_context_with_timeout(cli, c.velt_required, 30);
    if (c.failure) {
      ASSERT_FALSE(ctx);
      EXPECT_TRUE(ctx.error().message().starts_with(c.failure->message)) << ctx.error().message();
      EXPECT_EQ(ctx.error().status(), c.failure->status);
      EXPECT_EQ(ctx.error().exit_code(), c.failure->exit_code);
      // None of these failures carries details.
      EXPECT_EQ(ctx.error().details(), nullptr);
      continue;
    }
    ASSERT_TRUE(ctx) << ctx.error().message();
    EXPECT_EQ(ctx->token, c.expected->token);
    EXPECT_EQ(ctx->velt_id, c.expected->velt_id);
    EXPECT_EQ(ctx->api_url, c.expected->api_url);
  }
}

// A config path given by option also goes through "~" expansion, and with no active profile the
// "default" profile in that file supplies the velt id.
TEST_F(RemoteContextTest, ConfigPathGoesThroughTildeExpansion) {
  home_.write("elsewhere.json", R"({"profiles": {"default": {"velt_id": "from-file"}}})");
  GlobalOptions cli = options();
  cli.config = "~/elsewhere.json";
  cli.token = "t";
  const auto ctx = remote_context_with_timeout(cli, true, 90);
  ASSERT_TRUE(ctx) << ctx.error().message();
  EXPECT_EQ(ctx->velt_id, "from-file");
}

// `auth status` and a request read the settings through one resolver: where a
// context can be built, status reports its api URL and velt id as
// authenticated; where the token is refused, status is not authenticated.
TEST_F(RemoteContextTest, AuthStatusReportsWhatARequestWouldUse) {
  // An expired stored token makes the context fail, which status must report as not authenticated.
  const std::string past = std::to_string(now() - 10);
  const struct {
    const char* name;
    std::string config;
    std::optional<std::string> token;
    std::optional<std::string> velt_id;
    std::vector<std::pair<std::string, std::string>> env;
  } cases[] = {
      {"profile api URL and velt id",
       work_profile(R"("api_url": "http://127.0.0.1:9", "velt_id": "w")", "work"),
       "t",
       std::nullopt,
       {}},
      {"options beat the profile", work_profile(R"("velt_id": "w")", "work"), "t", "", {}},
      {"stored token", work_profile(stored_token(R"("access_token": "s")"), "work"), std::nullopt, "v", {}},
      {"stored token expired",
       work_profile(stored_token(R"("access_token": "s", "expires_at": )" + past), "work"),
       std::nullopt,
       "v",
       {}},
      {"variable token skips the expiry",
       work_profile(stored_token(R"("access_token": "s", "expires_at": )" + past), "work"),
       std::nullopt,
       "v",
       {{"AUTH0_ACCESS_TOKEN", "a"}}},
      {"no token", "{}", std::nullopt, "v", {}},
  };
  // Every case writes a config, so each write replaces the file from the previous case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_config(c.config);
    ScopedEnv vars;
    for (const auto& [name, value] : c.env) vars.set(name, value);
    GlobalOptions cli = options();
    cli.token = c.token;
    cli.velt_id = c.velt_id;
    // Json output lets the status text be parsed and compared field by field.
    cli.output = OutputMode::Json;

    // The context is built as status would build it: velt not required, with the status request's
    // timeout.
    const auto ctx = remote_context_with_timeout(cli, /*velt_required=*/false, kStatusRequest.timeout_seconds);
    const auto status = run_auth(cli, AuthCommands{AuthCommands::Status{}});
    ASSERT_TRUE(status) << status.error().message();
    const Json reported = Json::parse(*status);
    // A context that failed for any reason must appear as authenticated false; its other fields
    // are then not compared.
    EXPECT_EQ(reported["authenticated"], ctx.has_value());
    if (!ctx) continue;
    EXPECT_EQ(reported["api_url"], ctx->api_url);
    // A velt id that was not resolved must be reported as null.
    EXPECT_EQ(reported["velt_id"], ctx->velt_id ? Json(*ctx->velt_id) : Json());
  }
}

// ---------------------------------------------------------------------------
// Requests in a context

class AssistantOperations : public RemoteContextTest {
 protected:
  // A fresh fake service per test; the assertion ends the test if it could not be started.
  void SetUp() override {
    RemoteContextTest::SetUp();
    service_ = FakeService::start();
    ASSERT_NE(service_, nullptr);
  }
  // Points the api URL at the fake service with a trailing slash and uses token "tok". Passing
  // nullopt for velt leaves the velt id unresolved.
  GlobalOptions service_options(std::optional<std::string> velt = "velt-1") const {
    GlobalOptions cli = options();
    cli.api_url = service_->url + "/";
    cli.token = "tok";
    cli.velt_id = std::move(velt);
    return cli;
  }
  // value() throws if the context fails, so a broken fixture stops the test at once.
  RemoteContext service_context() const {
    return remote_context_with_timeout(service_options(), true, kVeltRequest.timeout_seconds).value();
  }
  std::unique_ptr<FakeService> service_;
};

// The first call has no pairs and its target has no "?"; the second adds status and tags, with "a
// b" and "c" joined into one value "a%20b%2Cc".
TEST_F(AssistantOperations, GetAppendsTheQueryStringOnlyWhenThereArePairs) {
  service_->set_script(Json::array({ok_rule_json()}));
  QueryPairs pairs;
  ASSERT_TRUE(get_assistant_json(service_context(), "/api/cli/tasks", pairs));
  push_query(pairs, "status", "open");
  push_query_values(pairs, "tags", {"a b", "c"});
  ASSERT_TRUE(get_assistant_json(service_context(), "/api/cli/tasks", pairs));
  const auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["target"], "/api/cli/tasks");
  EXPECT_EQ(requests[1]["target"], "/api/cli/tasks?status=open&tags=a%20b%2Cc");
}

// The velt id "velt-1" is added only when an object body has no velt_id key. An explicit null or
// another value is kept, and an array body is sent unchanged.
TEST_F(AssistantOperations, PostAndPatchAddTheVeltIdOnlyWhenTheBodyLacksIt) {
  service_->set_script(Json::array({ok_rule_json()}));
  const struct {
    Json body;
    std::string sent;
  } cases[] = {
      {Json{{"title", "x"}}, R"({"title":"x","velt_id":"velt-1"})"},
      {Json{{"title", "x"}, {"velt_id", nullptr}}, R"({"title":"x","velt_id":null})"},
      {Json{{"velt_id", "other"}}, R"({"velt_id":"other"})"},
      {Json::array({1}), "[1]"},
  };
  // Each case is sent as POST then PATCH, so requests alternate, and request i belongs to case i /
  // 2.
  for (const auto& c : cases) {
    ASSERT_TRUE(post_assistant_json(service_context(), "/api/cli/tasks", c.body));
    ASSERT_TRUE(patch_assistant_json(service_context(), "/api/cli/tasks/T-1", c.body));
  }
  const auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 8u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i]["method"], i % 2 == 0 ? "POST" : "PATCH");
    EXPECT_EQ(body_bytes(requests[i]), cases[i / 2].sent);
  }
}

// The first rule answers 405 on the cli path, so the same body is posted to /v1/search. Both
// bodies lack the context's velt id, showing this path does not add it.
TEST_F(AssistantOperations, CliJsonFallbackSendsTheBodyUnchangedTwice) {
  service_->set_script(Json::parse(R"([{"path": "/api/cli/search", "status": 405},
                                       {"path": "/v1/search", "body_json": {"results": []}}])"));
  const auto reply =
      post_cli_json_with_fallback(service_context(), "/api/cli/search", Json{{"query", "q"}}, "/v1/search");
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(compact((*reply)->root()), R"({"results":[]})");
  const auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(body_bytes(requests[0]), R"({"query":"q"})");
  EXPECT_EQ(body_bytes(requests[1]), R"({"query":"q"})");
}

// Context errors come back before any request: the missing velt message is exact, and no token
// gives exit code 4. The service must have received nothing.
TEST_F(AssistantOperations, ContextErrorsComeBackBeforeAnythingIsSent) {
  const OutputName name{"tasks.create", "Task"};
  const auto missing_velt = post_and_render(service_options(std::nullopt), name, "/api/cli/tasks", Json::object());
  ASSERT_FALSE(missing_velt);
  EXPECT_EQ(missing_velt.error().message(), kMissingVelt);
  GlobalOptions no_token = service_options();
  no_token.token.reset();
  // An empty pair list, so even a successful context would send no query string.
  const auto not_authenticated = get_and_render(no_token, name, "/api/cli/tasks", {});
  ASSERT_FALSE(not_authenticated);
  EXPECT_EQ(not_authenticated.error().exit_code(), 4);
  EXPECT_TRUE(service_->requests().empty());
}
