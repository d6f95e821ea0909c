// The HTTP client and the JSON and multipart transport against the local fake
// service: what goes on the wire, how answers map, fallbacks, time-outs,
// redirects, proxies and trust stores.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>

#include "runtime/settings.hpp"
#include "support.hpp"
#include "transport/json_transport.hpp"
#include "transport/multipart.hpp"

using namespace torv;
using namespace torv::test;

namespace {

// The product's request time-out: a loaded machine never makes the fake
// service that slow, so no verdict below rests on its speed.
RemoteContext make_context(const std::string& api_url, std::optional<std::string> velt_id = "velt-1",
                           int timeout_seconds = 30, const std::string& token = "tok") {
  // Each context builds its own client, so a time-out chosen here applies only to requests sent
  // through that context. The defaults are velt id velt-1 and token tok, which the tests below
  // expect to see on the wire as X-Velt-Context: velt-1 and Authorization: Bearer tok.
  return RemoteContext{HttpClient::build(timeout_seconds).value(), api_url, token, std::move(velt_id)};
}

// A fake-service rule that answers with the given JSON body. The fallback test reads the rule's
// body_json back as the value it expects, so the reply passed here is also the expected result.
Json ok_rule(const Json& reply = {{"ok", true}}) { return {{"body_json", reply}}; }

// A reply as a value to compare, read back from its compact text.
Json value_of(const SharedReply& reply) { return parse_json_limited(compact(reply->root())).value(); }

// The whole multipart body as it goes out: the frame around the file's bytes.
std::string multipart_body(const MultipartUpload& upload, std::string_view boundary) {
  // Rebuilds the expected body from the same frame the transport uses. Comparing it byte for byte
  // with the recorded body shows that the file's bytes went out verbatim between the head and the
  // tail.
  const MultipartFrame frame = multipart_frame(upload, boundary).value();
  return frame.head + upload.bytes + frame.tail;
}

// Yields an empty string when Content-Type is missing or is not multipart, which then fails any
// later comparison. For example, "multipart/form-data; boundary=----torv42x" gives "----torv42x".
std::string boundary_of(const Json& request) {
  const std::string type = header_value(request, "Content-Type").value_or("");
  const std::string prefix = "multipart/form-data; boundary=";
  return type.starts_with(prefix) ? type.substr(prefix.size()) : "";
}

// Fixture around one fake service shared by the whole suite. Each test sets its own script and
// reads back only the requests it caused, because SetUp empties the request log first.
class Transport : public ::testing::Test {
 protected:
  // release() hands ownership to the static raw pointer, which TearDownTestSuite deletes. If the
  // start failed, the pointer stays null and SetUp fails every test with a message instead of
  // dereferencing it.
  static void SetUpTestSuite() { plain_ = FakeService::start().release(); }
  static void TearDownTestSuite() {
    delete plain_;
    plain_ = nullptr;
  }
  void SetUp() override {
    clear_network_env(env_);
    // An ASSERT in SetUp stops the test before its body runs, so plain() is never called on a null
    // pointer.
    ASSERT_NE(plain_, nullptr) << "the fake service did not start";
    // Loops that run several cases call clear_requests again themselves, because this runs only
    // once per test.
    plain_->clear_requests();
  }
  const FakeService& plain() const { return *plain_; }

  // Tests use this to set variables such as SSL_CERT_FILE for the length of one test.
  ScopedEnv env_;
  static FakeService* plain_;
};
FakeService* Transport::plain_ = nullptr;

// A loopback listener that never answers: it shows whether a connection was tried.
class Listener {
 public:
  // The socket is non-blocking so that was_contacted can poll without waiting. Port 0, left by the
  // zeroed address, lets the kernel pick a free port, and getsockname then reads that port back.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  // Copying is deleted because the destructor closes fd_; two copies would close the same
  // descriptor twice.
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  // The kernel completes a connection into the listen backlog even though nobody accepts it. A
  // later accept therefore finds any connection attempt, and on a non-blocking socket it returns
  // -1 at once when there was none.
  bool was_contacted() const {
    const int accepted = ::accept(fd_, nullptr, nullptr);
    if (accepted < 0) return false;
    ::close(accepted);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Wire form

TEST_F(Transport, GetSendsTheRequestLineAndHeadersInOrder) {
  plain().set_script(Json::array({ok_rule()}));
  // The trailing "//" on the base URL must not double the slash: the recorded target below starts
  // with a single "/api".
  const auto ctx = make_context(plain().url + "//");
  const auto reply = get_reply(ctx, "/api/cli/tasks?status=open&limit=50");
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(value_of(*reply), (Json{{"ok", true}}));

  const auto requests = plain().requests();
  ASSERT_EQ(requests.size(), 1u);
  const Json& request = requests[0];
  EXPECT_EQ(request["method"], "GET");
  EXPECT_EQ(request["target"], "/api/cli/tasks?status=open&limit=50");
  EXPECT_EQ(request["version"], "HTTP/1.1");
  // The header list is compared as an ordered array, so both the order and the exact set matter. A
  // GET carries no Content-Type or Content-Length.
  EXPECT_EQ(request["headers"], Json::parse(R"([["Host","127.0.0.1:)" + std::to_string(plain().port) +
                                            R"("],["Authorization","Bearer tok"],["X-Velt-Context","velt-1"],)"
                                            R"(["Accept","application/json"],["User-Agent",")" +
                                            std::string(kUserAgent) + R"("]])"));
  EXPECT_EQ(body_bytes(request), "");
}

TEST_F(Transport, BodiesAreCompactWithSortedKeysForEveryMethod) {
  plain().set_script(Json::array({ok_rule()}));
  const auto ctx = make_context(plain().url + "/");
  // The expected text shows what the serializer must do: sort keys at every depth, keep nulls,
  // send é as raw UTF-8 rather than as an escape, and leave 2.5 unchanged.
  const Json body = Json::parse(R"({"z":1,"a":{"y":null,"b":[1,"\u00e9",2.5]},"velt_id":null})");
  const std::string expected = R"({"a":{"b":[1,"é",2.5],"y":null},"velt_id":null,"z":1})";

  // POST goes through post_reply, while PATCH and PUT are built with json_request and sent with
  // send_reply_request. All three must produce the same body and the same headers.
  ASSERT_TRUE(post_reply(ctx, "/api/cli/tasks", body));
  for (const char* method : {"PATCH", "PUT"}) {
    ASSERT_TRUE(send_reply_request(ctx, json_request(ctx, method, "/api/cli/calendar/events", &body)));
  }
  const auto requests = plain().requests();
  ASSERT_EQ(requests.size(), 3u);
  const char* methods[] = {"POST", "PATCH", "PUT"};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const Json& request = requests[i];
    EXPECT_EQ(request["method"], methods[i]);
    EXPECT_EQ(body_bytes(request), expected);
    EXPECT_EQ(header_names(request), (std::vector<std::string>{"Host", "Authorization", "X-Velt-Context", "Accept",
                                                               "User-Agent", "Content-Type", "Content-Length"}));
    EXPECT_EQ(header_value(request, "Content-Type"), "application/json");
    // Content-Length counts bytes, not characters: é takes two bytes in UTF-8, and expected.size()
    // counts both of them.
    EXPECT_EQ(header_value(request, "Content-Length"), std::to_string(expected.size()));
  }
  EXPECT_EQ(requests[0]["target"], "/api/cli/tasks");
}

TEST_F(Transport, NoVeltHeaderWithoutANonEmptyVeltId) {
  plain().set_script(Json::array({ok_rule()}));
  // Both an absent id and an empty one must leave out X-Velt-Context, so this loop sends two
  // requests without that header.
  for (const auto& velt : {std::optional<std::string>(), std::optional<std::string>("")}) {
    const auto ctx = make_context(plain().url, velt);
    ASSERT_TRUE(get_reply(ctx, "/api/cli/jobs/J-1"));
  }
  for (const auto& request : plain().requests()) {
    EXPECT_EQ(header_names(request), (std::vector<std::string>{"Host", "Authorization", "Accept", "User-Agent"}));
  }
}

TEST_F(Transport, LargeBinaryMultipartBodyIsSentWholeWithoutExpect) {
  plain().set_script(Json::array({ok_rule()}));
  std::string bytes;
  // 3 << 19 is 1,572,864 bytes. The value i % 251 cycles through 0 to 250, so the data holds NUL
  // and every other low byte, and any truncation or text handling of the body would show.
  for (int i = 0; i < (3 << 19); ++i) bytes += static_cast<char>(i % 251);  // NUL bytes included
  const MultipartUpload upload{"file", "big.bin", "application/octet-stream", bytes, {{"title", "Big"}}};
  const auto ctx = make_context(plain().url);
  ASSERT_TRUE(post_multipart(ctx, "/api/cli/capture/file", upload));

  const auto requests = plain().requests();
  ASSERT_EQ(requests.size(), 1u);
  const Json& request = requests[0];
  const std::string boundary = boundary_of(request);
  // The boundary begins with "----torv" followed by the process id; only that prefix is checked.
  EXPECT_TRUE(boundary.starts_with("----torv" + std::to_string(::getpid())));
  EXPECT_EQ(body_bytes(request), multipart_body(upload, boundary));
  // The expected list has no Expect header, so even a 1.5 MiB body is sent without waiting for a
  // 100-continue.
  EXPECT_EQ(header_names(request), (std::vector<std::string>{"Host", "Authorization", "X-Velt-Context", "Accept",
                                                             "User-Agent", "Content-Type", "Content-Length"}));
}

// ---------------------------------------------------------------------------
// Answers

TEST_F(Transport, AnswersMapToValuesOrErrors) {
  using namespace std::string_literals;
  // The JSON array is nested 200 levels deep. The case that uses it requires the reply to be
  // treated as non-JSON rather than parsed.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // The table fixes how the error message is chosen. A detail string wins, even an empty one (the
  // 400 case). Then comes error.message if it is a string, then error as a string, then a
  // top-level message, and otherwise "HTTP <status>". For example, in the 409 case error has no
  // message, so "conflict" is used. Only 404 exits with 5; every other failure, 401 included,
  // exits with 1.
  const struct {
    Json rule;
    std::optional<Json> value;  // success
    std::string message;
    std::optional<int> status;
    int exit_code;
    std::optional<Json> details;
  } cases[] = {
      {{{"body_json", {{"b", 1}, {"a", 2}}}}, Json{{"a", 2}, {"b", 1}}, "", {}, 0, {}},
      {{{"status", 201}, {"body", " [1,2] "}}, Json::array({1, 2}), "", {}, 0, {}},
      {{{"body_b64", "eyJhIjoi/yJ9"}}, Json{{"a", "\xEF\xBF\xBD"}}, "", {}, 0, {}},  // {"a":"\xFF"}
      {{{"body", "not json"}}, {}, "Backend returned a non-JSON status response.", 200, 1, {}},
      {{{"status", 204}}, {}, "Backend returned a non-JSON status response.", 204, 1, {}},
      {{{"body", "\xEF\xBB\xBF{}"}}, {}, "Backend returned a non-JSON status response.", 200, 1, {}},
      {{{"body", deep}}, {}, "Backend returned a non-JSON status response.", 200, 1, {}},
      {{{"status", 404}, {"body_json", {{"detail", "Task not found"}}}},
       {},
       "Task not found",
       404,
       5,
       Json{{"detail", "Task not found"}}},
      {{{"status", 404}}, {}, "HTTP 404", 404, 5, {}},
      {{{"status", 500}, {"body_json", {{"detail", 5}, {"error", {{"message", "boom"}}}}}},
       {},
       "boom",
       500,
       1,
       Json{{"detail", 5}, {"error", {{"message", "boom"}}}}},
      {{{"status", 400}, {"body_json", {{"detail", ""}, {"error", "x"}}}},
       {},
       "",
       400,
       1,
       Json{{"detail", ""}, {"error", "x"}}},
      {{{"status", 422}, {"body_json", {{"error", "bad"}, {"message", "m"}}}},
       {},
       "bad",
       422,
       1,
       Json{{"error", "bad"}, {"message", "m"}}},
      {{{"status", 409}, {"body_json", {{"error", {{"code", 1}}}, {"message", "conflict"}}}},
       {},
       "conflict",
       409,
       1,
       Json{{"error", {{"code", 1}}}, {"message", "conflict"}}},
      {{{"status", 418}, {"body_json", {{"error", {{"message", 7}}}}}},
       {},
       "HTTP 418",
       418,
       1,
       Json{{"error", {{"message", 7}}}}},
      {{{"status", 502}, {"body", "<html><body>Bad gateway</body></html>"}}, {}, "HTTP 502", 502, 1, {}},
      {{{"status", 500}, {"body", "\"oops\""}}, {}, "HTTP 500", 500, 1, Json("oops")},
      {{{"status", 500}, {"body", "null"}}, {}, "HTTP 500", 500, 1, Json(nullptr)},
      {{{"status", 401}, {"body_json", {{"detail", "Token expired"}}}},
       {},
       "Token expired",
       401,
       1,
       Json{{"detail", "Token expired"}}},
      {{{"status", 403}, {"body_json", Json::array({"forbidden"})}},
       {},
       "HTTP 403",
       403,
       1,
       Json::array({"forbidden"})},
  };
  // One context serves all cases; only the script changes between iterations. The 201 case with
  // spaces around [1,2] and the case with an invalid UTF-8 byte (read back as U+FFFD) both still
  // succeed.
  const auto ctx = make_context(plain().url);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule.dump());
    plain().set_script(Json::array({c.rule}));
    const auto reply = get_reply(ctx, "/api/cli/tasks");
    if (c.value) {
      ASSERT_TRUE(reply) << reply.error().message();
      EXPECT_EQ(value_of(*reply), *c.value);
      continue;
    }
    // A BOM before "{}", an empty 204 body, text that is not JSON and the deeply nested array all
    // become the same non-JSON error, with status and exit 1.
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message(), c.message);
    EXPECT_EQ(reply.error().status(), c.status);
    EXPECT_EQ(reply.error().exit_code(), c.exit_code);
    // Details are the parsed error body, whatever its JSON type: "oops", null and an array all
    // count. They are null when the body does not parse, as with the HTML 502 reply and the
    // bodyless 404.
    const SharedReply& details = reply.error().details();
    EXPECT_EQ(details ? std::optional<Json>(value_of(details)) : std::nullopt, c.details);
  }
}

// ---------------------------------------------------------------------------
// Fallback

TEST_F(Transport, FallbackOnlyAfter404Or405AndTheSecondAnswerIsFinal) {
  // Only a first answer of 404 or 405 leads to a second request. Whatever the second request
  // returns is final: 405 then 404 exits with 5 from the 404, and 404 then 405 exits with 1. A
  // 500, a 401, a non-JSON body or a dropped connection stops after one request.
  const struct {
    Json primary;
    Json fallback;
    std::size_t requests;
    std::optional<int> exit_code;  // none: success with the fallback's or primary's value
  } cases[] = {
      {{{"status", 404}, {"body_json", {{"detail", "gone"}}}}, ok_rule({{"from", "fallback"}}), 2, {}},
      {{{"status", 405}}, ok_rule({{"from", "fallback"}}), 2, {}},
      {{{"status", 405}}, {{"status", 404}}, 2, 5},
      {{{"status", 404}}, {{"status", 405}}, 2, 1},
      {{{"status", 500}}, ok_rule(), 1, 1},
      {{{"status", 401}}, ok_rule(), 1, 1},
      {{{"body", "not json"}}, ok_rule(), 1, 1},
      {{{"fault", "close"}}, ok_rule(), 1, 1},
      {ok_rule({{"from", "primary"}}), ok_rule(), 1, {}},
  };
  const auto ctx = make_context(plain().url);
  const Json body = {{"query", "memo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.primary.dump());
    Json primary = c.primary;
    Json fallback = c.fallback;
    // Each rule is tagged with the path it is meant for, and the recorded paths below show which
    // of the two paths was asked.
    primary["path"] = "/api/cli/search";
    fallback["path"] = "/v1/search";
    plain().set_script(Json::array({primary, fallback}));
    // SetUp clears the log only once per test, so it is cleared again here for each case.
    plain().clear_requests();
    const auto reply = with_reply_fallback("/api/cli/search", "/v1/search",
                                           [&](std::string_view path) { return post_reply(ctx, path, body); });
    const auto requests = plain().requests();
    ASSERT_EQ(requests.size(), c.requests);
    EXPECT_EQ(requests[0]["path"], "/api/cli/search");
    if (c.requests == 2) {
      EXPECT_EQ(requests[1]["path"], "/v1/search");
      EXPECT_EQ(requests[1]["method"], "POST");
      // The fallback request repeats the method and the exact body bytes of the first one.
      EXPECT_EQ(body_bytes(requests[1]), body_bytes(requests[0]));
    }
    if (c.exit_code) {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error().exit_code(), *c.exit_code);
    } else {
      ASSERT_TRUE(reply) << reply.error().message();
      // The expected value comes from the rule that answered. For example, in the first case the
      // fallback's body_json {"from":"fallback"} is expected, and in the last case the primary's
      // {"from":"primary"}.
      EXPECT_EQ(value_of(*reply), (c.requests == 2 ? c.fallback : c.primary)["body_json"]);
    }
  }
}

TEST_F(Transport, MultipartBodyIsSentAgainAfterARedirectThatKeepsIt) {
  // A 307 keeps the method and the body. The 200,000-byte upload must therefore arrive at /moved
  // unchanged, boundary included.
  plain().set_script(Json::parse(R"([{"path":"/api/cli/capture/file","fault":"redirect","status":307,
                                      "location":"/moved"},
                                     {"path":"/moved","body_json":{"job_id":"J-3"}}])"));
  const MultipartUpload upload{"file", "a.bin", "application/octet-stream", std::string(200000, '\x01'), {}};
  const auto reply = post_multipart(make_context(plain().url), "/api/cli/capture/file", upload);
  ASSERT_TRUE(reply) << reply.error().message();
  const auto requests = plain().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1]["path"], "/moved");
  EXPECT_EQ(body_bytes(requests[1]), body_bytes(requests[0]));
  // The redirected body matches the frame built with the first request's boundary, so the redirect
  // resends the same body rather than a new frame.
  EXPECT_EQ(body_bytes(requests[1]), multipart_body(upload, boundary_of(requests[0])));
}

// Unlike a redirect, the fallback calls post_multipart again, which builds a new frame. The two
// boundaries differ, and each body matches the frame for its own boundary.
TEST_F(Transport, MultipartFallbackSendsTheSameUploadWithANewBoundary) {
  plain().set_script(Json::parse(R"([{"path":"/api/cli/capture/file","status":405},
                                     {"path":"/v1/capture/file","body_json":{"job_id":"J-2"}}])"));
  const MultipartUpload upload{"file", "a.txt", "text/plain", "hello", {{"title", "T"}}};
  const auto ctx = make_context(plain().url);
  const auto reply = with_reply_fallback("/api/cli/capture/file", "/v1/capture/file",
                                         [&](std::string_view path) { return post_multipart(ctx, path, upload); });
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(value_of(*reply), (Json{{"job_id", "J-2"}}));

  const auto requests = plain().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["path"], "/api/cli/capture/file");
  EXPECT_EQ(requests[1]["path"], "/v1/capture/file");
  const std::string first = boundary_of(requests[0]);
  const std::string second = boundary_of(requests[1]);
  EXPECT_NE(first, second);
  EXPECT_EQ(body_bytes(requests[0]), multipart_body(upload, first));
  EXPECT_EQ(body_bytes(requests[1]), multipart_body(upload, second));
}

// ---------------------------------------------------------------------------
// Failures while sending and reading

TEST_F(Transport, TimeOutsAndBrokenConnectionsAreToldApart) {
  // A stall ends at the client's time-out, which bounds the run (with a margin
  // for a loaded machine); a close ends the request at once, which shows in
  // the message: a time-out so long that a close never reaches it would say so.
  constexpr int kStallTimeout = 3;
  // A close must fail at once. With a 120 s time-out, a close that was wrongly reported as a
  // time-out would take two minutes and would also carry "timed out" in its message.
  constexpr int kNeverReached = 120;
  const struct {
    const char* fault;
    const char* prefix;
    bool times_out;
  } cases[] = {
      {"stall", "HTTP request failed: ", true},
      {"close", "HTTP request failed: ", false},
      {"stall_body", "Failed to read HTTP response: ", true},
      {"close_mid_body", "Failed to read HTTP response: ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // Stall cases get the 3 s time-out, and close cases get the one that is never reached.
    const auto ctx = make_context(plain().url, "velt-1", c.times_out ? kStallTimeout : kNeverReached);
    plain().set_script(Json::array({{{"fault", c.fault}, {"body", std::string(64, 'x')}}}));
    const auto started = std::chrono::steady_clock::now();
    const auto reply = get_reply(ctx, "/api/cli/tasks");
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(reply);
    const std::string& message = reply.error().message();
    EXPECT_TRUE(message.starts_with(c.prefix)) << message;
    // Something must follow the prefix, so the message always names a reason.
    EXPECT_GT(message.size(), std::string_view(c.prefix).size());
    // "timed out" must appear exactly in the stall cases and nowhere else.
    EXPECT_EQ(message.find("timed out") != std::string::npos, c.times_out) << message;
    EXPECT_EQ(reply.error().status(), std::nullopt);
    EXPECT_EQ(reply.error().exit_code(), 1);
    if (c.times_out) {
      // With a 3 s time-out, a stall must end in under 13 s, which also rules out hanging until
      // the fake service gives up.
      EXPECT_LT(elapsed, std::chrono::seconds(kStallTimeout + 10));
    }
  }
}

TEST_F(Transport, RepliesPastTheBoundFailAsTheyArrive) {
  // The 256 MiB bound, counted after decoding, reached in every build: the
  // client's time-out is far longer than any machine takes to move that much,
  // so the refusal never races it.
  constexpr int kNeverReached = 600;
  // The first rule streams a body that never ends, in 1024-byte pieces. The second declares 300 <<
  // 20 bytes, which is 300 MiB of spaces and above the 256 MiB bound, sent gzip-encoded.
  const Json cases[] = {
      {{"fault", "endless"}, {"body_repeat", std::string(1024, 'x')}},
      {{"transfer_encoding", "gzip"}, {"size", 300 << 20}, {"body_repeat", " "}},
  };
  const auto ctx = make_context(plain().url, "velt-1", kNeverReached);
  for (const Json& rule : cases) {
    SCOPED_TRACE(rule.dump());
    plain().set_script(Json::array({rule}));
    const auto reply = get_reply(ctx, "/api/cli/tasks");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message(), "Failed to read HTTP response: the reply is larger than 256 MiB");
    EXPECT_EQ(reply.error().exit_code(), 1);
  }
}

// Each case puts a forbidden byte into the token or the velt id: CR LF, a lone LF, 0x01, DEL or
// NUL. The s suffix keeps the NUL and the bytes after it inside the string.
TEST_F(Transport, ControlCharactersInTokenOrVeltIdFailBeforeAnyConnection) {
  using namespace std::string_literals;
  const Listener listener;
  const struct {
    std::string token;
    std::string velt;
  } cases[] = {
      {"secret\r\nX-Injected: 1", "velt-1"},
      {"secret\n", "velt-1"},
      {"sec\x01ret", "velt-1"},
      {"secret\x7F", "velt-1"},
      {"sec\0ret"s, "velt-1"},
      {"secret", "velt\r\nX-Injected: 1"},
  };
  for (const auto& c : cases) {
    const auto ctx = make_context(listener.url(), c.velt, 10, c.token);
    const auto reply = post_reply(ctx, "/api/cli/tasks", Json::object());
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().message().starts_with("HTTP request failed: ")) << reply.error().message();
    // The message must not repeat the token's text, so a rejected secret never shows up in the
    // error.
    EXPECT_EQ(reply.error().message().find("secret"), std::string::npos) << reply.error().message();
    EXPECT_EQ(reply.error().exit_code(), 1);
    EXPECT_EQ(reply.error().status(), std::nullopt);
  }
  // One check after all cases: not a single connection reached the listener, so every refusal came
  // before any connection was opened.
  EXPECT_FALSE(listener.was_contacted());
}

// A refused part header surfaces as a refused request header does.
TEST_F(Transport, ControlCharacterInThePartContentTypeFailsBeforeAnyConnection) {
  const Listener listener;
  // The CR LF in the part's Content-Type is refused while the frame is built, with a fixed message
  // and no details.
  const MultipartUpload upload{"file", "a.txt", "text/plain\r\nX-Injected: 1", "bytes", {}};
  const auto reply = post_multipart(make_context(listener.url()), "/api/cli/capture/file", upload);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(),
            "HTTP request failed: the Content-Type header of the file part holds a control character");
  EXPECT_EQ(reply.error().exit_code(), 1);
  EXPECT_EQ(reply.error().status(), std::nullopt);
  EXPECT_EQ(reply.error().details(), nullptr);
  EXPECT_FALSE(listener.was_contacted());
}

TEST_F(Transport, UrlsWithoutHttpOrHttpsSchemeFailWithoutGuessing) {
  const Listener listener;
  const std::string host = "127.0.0.1:" + std::to_string(listener.port());
  // The rejected forms are a bare host:port, a scheme-relative URL, ftp, file, telnet, an empty
  // string and "http:/" with one slash. None of them may be completed into an http URL.
  const std::vector<std::string> urls = {host, "//" + host,    "ftp://" + host, "file:///etc", "telnet://" + host,
                                         "",   "http:/" + host};
  for (const std::string& api_url : urls) {
    const auto reply = get_reply(make_context(api_url), "/api/cli/tasks");
    ASSERT_FALSE(reply) << api_url;
    EXPECT_TRUE(reply.error().message().starts_with("HTTP request failed: ")) << reply.error().message();
    EXPECT_EQ(reply.error().exit_code(), 1);
  }
  EXPECT_FALSE(listener.was_contacted());

  plain().set_script(Json::array({ok_rule()}));
  const auto upper_case = "HTTP://" + plain().url.substr(std::string("http://").size());
  EXPECT_TRUE(get_reply(make_context(upper_case), "/api/cli/tasks"));
}

// ---------------------------------------------------------------------------
// Redirects

namespace {

// /r0 -> /r1 -> ... -> /r<hops>, which answers {"hops": hops}.
Json redirect_chain(int hops) {
  // For example, redirect_chain(2) gives three rules: /r0 to /r1, /r1 to /r2, and /r2 answering
  // {"hops":2}.
  Json rules = Json::array();
  for (int i = 0; i < hops; ++i) {
    rules.push_back({{"path", "/r" + std::to_string(i)},
                     {"fault", "redirect"},
                     {"location", "/r" + std::to_string(i + 1)},
                     {"body", "moved"}});
  }
  rules.push_back({{"path", "/r" + std::to_string(hops)}, {"body_json", {{"hops", hops}}}});
  return rules;
}

}  // namespace

// Ten hops make 11 requests and succeed. With eleven hops the client still sends 11 requests,
// refuses to follow the eleventh Location, and fails without a status.
TEST_F(Transport, RedirectsAreFollowedAtMostTenTimes) {
  const auto ctx = make_context(plain().url);
  plain().set_script(redirect_chain(10));
  const auto followed = get_reply(ctx, "/r0");
  ASSERT_TRUE(followed) << followed.error().message();
  EXPECT_EQ(value_of(*followed), (Json{{"hops", 10}}));
  const auto requests = plain().requests();
  ASSERT_EQ(requests.size(), 11u);
  EXPECT_EQ(header_value(requests[10], "Authorization"), "Bearer tok");  // same host and port

  plain().clear_requests();
  plain().set_script(redirect_chain(11));
  const auto refused = get_reply(ctx, "/r0");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("HTTP request failed: ")) << refused.error().message();
  EXPECT_EQ(refused.error().status(), std::nullopt);
  EXPECT_EQ(plain().requests().size(), 11u);
}

TEST_F(Transport, AuthorizationIsNotForwardedToAnotherPortOrHost) {
  const auto other = FakeService::start();
  ASSERT_NE(other, nullptr);
  other->set_script(Json::array({ok_rule()}));
  plain().set_script(
      Json::array({{{"path", "/other-port"}, {"fault", "redirect"}, {"location", other->url + "/final"}},
                   {{"path", "/other-host"},
                    {"fault", "redirect"},
                    {"location", "http://localhost:" + std::to_string(other->port) + "/final"}},
                   {{"path", "/same"}, {"fault", "redirect"}, {"status", 307}, {"location", plain().url + "/final"}},
                   ok_rule()}));
  const auto ctx = make_context(plain().url);
  for (const char* path : {"/other-port", "/other-host"}) {
    ASSERT_TRUE(get_reply(ctx, path)) << path;
  }
  const auto forwarded = other->requests();
  ASSERT_EQ(forwarded.size(), 2u);
  for (const auto& request : forwarded) {
    EXPECT_EQ(header_names(request), (std::vector<std::string>{"Host", "X-Velt-Context", "Accept", "User-Agent"}));
  }

  plain().clear_requests();
  // Here the redirect stays on the same host and port with status 307, so the Authorization
  // header, the POST method and the body all carry over.
  ASSERT_TRUE(post_reply(ctx, "/same", Json{{"a", 1}}));
  const auto same = plain().requests();
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(header_value(same[1], "Authorization"), "Bearer tok");
  EXPECT_EQ(body_bytes(same[1]), R"({"a":1})");  // 307 keeps method and body
}

TEST_F(Transport, RedirectsToOtherProtocolsOrFromHttpsToHttpAreRefused) {
  const auto secure = FakeService::start({"--tls"});
  ASSERT_NE(secure, nullptr);
  // The fake service's CA file makes its certificate trusted, so any failure below comes from the
  // redirect policy and not from TLS.
  env_.set("SSL_CERT_FILE", secure->ca_file);
  secure->set_script(Json::array({{{"path", "/down"}, {"fault", "redirect"}, {"location", plain().url + "/final"}},
                                  {{"path", "/up"}, {"fault", "redirect"}, {"location", plain().url + "/back"}}}));
  plain().set_script(Json::array(
      {{{"path", "/start"}, {"fault", "redirect"}, {"location", secure->url + "/up"}},
       {{"path", "/file"}, {"fault", "redirect"}, {"location", "file:///etc/hostname"}},
       {{"path", "/ftp"}, {"fault", "redirect"}, {"location", "ftp://127.0.0.1:" + std::to_string(plain().port) + "/"}},
       ok_rule()}));

  const auto from_https = get_reply(make_context(secure->url), "/down");
  ASSERT_FALSE(from_https);
  EXPECT_EQ(from_https.error().message(), "HTTP request failed: refused to follow a redirect from https to http");

  // Going from http up to https is followed; the later hop from https back down to http is
  // refused.
  const auto back_down = get_reply(make_context(plain().url), "/start");  // http -> https -> http
  ASSERT_FALSE(back_down);
  EXPECT_EQ(back_down.error().message(), "HTTP request failed: refused to follow a redirect from https to http");

  for (const char* path : {"/file", "/ftp"}) {
    const auto other_protocol = get_reply(make_context(plain().url), path);
    ASSERT_FALSE(other_protocol) << path;
    EXPECT_TRUE(other_protocol.error().message().starts_with("HTTP request failed: "));
  }
  const auto plain_requests = plain().requests();
  // The plain service sees only /start, /file and /ftp, and the secure one only /down and /up. No
  // refused redirect target was ever requested.
  ASSERT_EQ(plain_requests.size(), 3u);  // /start, /file, /ftp; never /final or /back
  EXPECT_EQ(plain_requests[0]["path"], "/start");
  EXPECT_EQ(secure->requests().size(), 2u);
}

// ---------------------------------------------------------------------------
// Proxies

TEST_F(Transport, ProxiesComeFromTheEnvironmentByScheme) {
  const auto proxy = FakeService::start({"--proxy"});
  const auto refusing = FakeService::start({"--proxy-refuse"});
  const auto secure = FakeService::start({"--tls"});
  // The table shows which variables count. For http: HTTP_PROXY, http_proxy, ALL_PROXY and
  // all_proxy, with HTTPS_PROXY ignored. For https: HTTPS_PROXY, https_proxy and ALL_PROXY, with
  // HTTP_PROXY ignored. Upper case wins over lower case unless it is empty, and HTTPS_PROXY wins
  // over ALL_PROXY. NO_PROXY lists and "*" bypass the proxy. When REQUEST_METHOD is set, even to
  // an empty value, the listed proxies are not used.
  ASSERT_TRUE(proxy && refusing && secure);
  plain().set_script(Json::array({ok_rule()}));
  secure->set_script(Json::array({ok_rule()}));
  const std::string good = proxy->url;
  const std::string bad = refusing->url;
  const struct {
    std::vector<std::pair<std::string, std::string>> vars;
    bool https;
    bool proxied;
  } cases[] = {
      {{{"HTTP_PROXY", good}}, false, true},
      {{{"http_proxy", good}}, false, true},
      {{{"ALL_PROXY", good}}, false, true},
      {{{"all_proxy", good}}, false, true},
      {{{"HTTPS_PROXY", bad}, {"https_proxy", bad}}, false, false},
      {{{"HTTPS_PROXY", good}}, true, true},
      {{{"https_proxy", good}}, true, true},
      {{{"ALL_PROXY", good}}, true, true},
      {{{"HTTP_PROXY", bad}, {"http_proxy", bad}}, true, false},
      {{{"HTTP_PROXY", good}, {"http_proxy", bad}}, false, true},
      {{{"HTTP_PROXY", ""}, {"http_proxy", good}}, false, true},
      {{{"HTTPS_PROXY", good}, {"ALL_PROXY", bad}}, true, true},
      {{{"HTTP_PROXY", bad}, {"NO_PROXY", "127.0.0.1"}}, false, false},
      {{{"HTTP_PROXY", bad}, {"no_proxy", "example.com,127.0.0.1"}}, false, false},
      {{{"HTTPS_PROXY", bad}, {"NO_PROXY", "*"}}, true, false},
      {{{"HTTP_PROXY", bad}, {"ALL_PROXY", bad}, {"REQUEST_METHOD", "GET"}}, false, false},
      {{{"HTTPS_PROXY", bad}, {"REQUEST_METHOD", ""}}, true, false},
  };
  for (const auto& c : cases) {
    // A ScopedEnv per case keeps one case's variables from leaking into the next.
    ScopedEnv vars;
    std::string trace;
    for (const auto& [name, value] : c.vars) {
      vars.set(name, value);
      trace += name + "=" + value + " ";
    }
    SCOPED_TRACE(trace + (c.https ? "https" : "http"));
    vars.set("SSL_CERT_FILE", secure->ca_file);
    const FakeService& target = c.https ? *secure : plain();
    proxy->clear_requests();
    target.clear_requests();

    const auto reply = get_reply(make_context(target.url), "/api/cli/tasks");
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(target.requests().size(), 1u);
    const auto through_proxy = proxy->requests();
    ASSERT_EQ(through_proxy.size(), c.proxied ? 1u : 0u);
    if (c.proxied) {
      const std::string authority = "127.0.0.1:" + std::to_string(target.port);
      // An https request reaches the proxy as a bare host:port target, as in a CONNECT tunnel. An
      // http request carries the absolute URL as its target.
      EXPECT_EQ(through_proxy[0]["target"], c.https ? authority : "http://" + authority + "/api/cli/tasks");
    }
  }
  // The refusing proxy never received a single request, so every "bad" entry in the table was
  // bypassed.
  EXPECT_TRUE(refusing->requests().empty());
}

// ---------------------------------------------------------------------------
// Trust store

TEST_F(Transport, CertificatesAreVerifiedAgainstTheChosenTrustStore) {
  const auto good = FakeService::start({"--tls"});
  const auto untrusted = FakeService::start({"--tls", "--untrusted"});
  const auto expired = FakeService::start({"--tls", "--expired"});
  ASSERT_TRUE(good && untrusted && expired);
  for (const auto* service : {good.get(), untrusted.get(), expired.get()})
    service->set_script(Json::array({ok_rule()}));

  // The cases cover trust through the CA file, trust through the CA directory, neither variable
  // set, a CA from another service, an untrusted service even with its own files, and an expired
  // certificate.
  const struct {
    const FakeService* service;
    std::string ca_file;
    std::string ca_dir;
    bool trusted;
  } cases[] = {
      {good.get(), good->ca_file, "", true},
      {good.get(), "", good->ca_dir, true},
      {good.get(), "", "", false},                  // the throw-away CA is not among the system's roots
      {good.get(), untrusted->ca_file, "", false},  // another run's CA
      {untrusted.get(), untrusted->ca_file, untrusted->ca_dir, false},
      {expired.get(), expired->ca_file, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service->url + " file=" + c.ca_file + " dir=" + c.ca_dir);
    ScopedEnv vars;
    // Each case either sets or removes both variables, so a value from an earlier case or from the
    // shell never decides the result.
    c.ca_file.empty() ? vars.unset("SSL_CERT_FILE") : vars.set("SSL_CERT_FILE", c.ca_file);
    c.ca_dir.empty() ? vars.unset("SSL_CERT_DIR") : vars.set("SSL_CERT_DIR", c.ca_dir);
    c.service->clear_requests();
    const auto reply = get_reply(make_context(c.service->url), "/api/cli/tasks");
    if (c.trusted) {
      ASSERT_TRUE(reply) << reply.error().message();
      const auto requests = c.service->requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0]["tls"], true);
      EXPECT_EQ(requests[0]["version"], "HTTP/1.1");
    } else {
      ASSERT_FALSE(reply);
      EXPECT_TRUE(reply.error().message().starts_with("HTTP request failed: ")) << reply.error().message();
      // A failed handshake leaves no recorded request, so the check shows that verification failed
      // before any HTTP was sent.
      EXPECT_TRUE(c.service->requests().empty());
    }
  }
}
