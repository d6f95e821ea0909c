#include "transport/http_client.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <utility>

#include "json/growth.hpp"
#include "runtime/input_file.hpp"
#include "runtime/text.hpp"
#include "transport/curl_api.hpp"
#include "transport/url_secrets.hpp"
#include "transport/url_split.hpp"

namespace torv {
namespace {

constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 10;
// Certificates are looked up in the hashed directory one at a time, which is
// much cheaper than parsing the whole bundle file at every start.
constexpr const char* kSystemCertificateDir = "/etc/ssl/certs";

// ---------------------------------------------------------------------------
// Environment: proxies and trust store, read once when the client is built.

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> first_env(const char* upper, const char* lower) {
  if (auto value = non_empty_env(upper)) return value;
  return non_empty_env(lower);
}

struct ClientEnvironment {
  bool in_cgi = false;  // REQUEST_METHOD set: proxies from the environment are not to be trusted
  std::optional<std::string> https_proxy;
  std::optional<std::string> http_proxy;
  std::optional<std::string> all_proxy;
  std::string no_proxy;
  std::optional<std::string> ca_file;
  std::optional<std::string> ca_dir;

  static ClientEnvironment read() {
    ClientEnvironment env;
    env.in_cgi = std::getenv("REQUEST_METHOD") != nullptr;
    env.https_proxy = first_env("HTTPS_PROXY", "https_proxy");
    env.http_proxy = first_env("HTTP_PROXY", "http_proxy");
    env.all_proxy = first_env("ALL_PROXY", "all_proxy");
    env.no_proxy = first_env("NO_PROXY", "no_proxy").value_or("");
    env.ca_file = non_empty_env("SSL_CERT_FILE");
    env.ca_dir = non_empty_env("SSL_CERT_DIR");
    if (!env.ca_file && !env.ca_dir) env.ca_dir = kSystemCertificateDir;
    return env;
  }

  std::string proxy_for(bool https) const {
    if (in_cgi) return "";
    const auto& specific = https ? https_proxy : http_proxy;
    return specific.value_or(all_proxy.value_or(""));
  }
};

// ---------------------------------------------------------------------------
// Checks made before anything is sent.

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool is_https_url(std::string_view url) { return starts_with_ignoring_case(url, "https://"); }
bool is_http_url(std::string_view url) { return starts_with_ignoring_case(url, "http://"); }

bool is_token(std::string_view text) {
  static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
  if (text.empty()) return false;
  for (char c : text) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum && kSpecials.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Control characters would split or end the header line on the wire.
bool is_header_value(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

// The reason a request must not be sent, or none. Header values are never
// quoted: one of them is the bearer token.
std::optional<std::string> refusal(const HttpRequest& request) {
  if (request.unsendable) return request.unsendable;
  if (!is_token(request.method)) return "invalid request method";
  if (!is_http_url(request.url) && !is_https_url(request.url)) {
    return "the URL must begin with http:// or https://";
  }
  for (const auto& header : request.headers) {
    if (!is_token(header.name)) return "invalid header name";
    if (!is_header_value(header.value)) return "the " + header.name + " header holds a control character";
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// One transfer.

struct HeaderList {
  const CurlApi* api;
  curl_slist* list = nullptr;
  bool failed = false;

  explicit HeaderList(const CurlApi* library) : api(library) {}
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() {
    if (list != nullptr) api->slist_free_all(list);
  }
  void add(const std::string& line) {
    curl_slist* grown = api->slist_append(list, line.c_str());
    if (grown == nullptr) {
      failed = true;
      return;
    }
    list = grown;
  }
};

struct Transfer {
  const CurlApi* api;
  CURL* easy;
  std::string body{};
  std::optional<std::size_t> announced_length{};  // Content-Length of the answer being read
  bool transfer_encoded = false;                  // its head has a Transfer-Encoding
  bool answer_started = false;                    // the head of the final answer has arrived
  long head_status = 0;
  bool head_has_location = false;
  bool https_seen = false;
  std::optional<std::string> refused{};
  std::optional<std::string> unreadable{};  // why the reply body was not taken whole
};

// The body's announced length, as a hint for how far it grows: none when a
// transfer encoding frames the body, since HTTP then ignores Content-Length.
// A hint that cannot be had whole only caps a growth step, so a false one
// never fails the bytes that came.
std::size_t body_length_hint(const Transfer& transfer) {
  if (transfer.transfer_encoded || !transfer.announced_length) return 0;
  return *transfer.announced_length;
}

// Takes the decoded body bytes as they arrive. Returning less than was given
// makes libcurl stop the transfer at once: that is how a reply past the bound
// ends. No exception may pass through libcurl, so running out of memory is
// noted here too.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (length > kMaxReplyBytes - transfer->body.size()) {
    transfer->unreadable = "the reply is " + size_limit_text(kMaxReplyBytes);
    return 0;
  }
  try {
    reserve_grown(transfer->body, transfer->body.size() + length, kMaxReplyBytes, body_length_hint(*transfer));
    transfer->body.append(data, length);
  } catch (const std::bad_alloc&) {
    transfer->unreadable = "not enough memory for the reply";
    return 0;
  }
  return length;
}

// The pieces of a borrowed body, handed to libcurl as it asks for them.
struct PieceReader {
  const std::vector<std::string_view>* pieces;
  std::size_t piece = 0;   // the piece being sent
  std::size_t offset = 0;  // bytes of it already sent

  std::size_t total() const {
    std::size_t sum = 0;
    for (const auto& part : *pieces) sum += part.size();
    return sum;
  }
};

size_t on_read_body(char* buffer, size_t size, size_t count, void* user) {
  auto* reader = static_cast<PieceReader*>(user);
  const std::size_t room = size * count;
  std::size_t filled = 0;
  while (filled < room && reader->piece < reader->pieces->size()) {
    const std::string_view rest = (*reader->pieces)[reader->piece].substr(reader->offset);
    const std::size_t taken = std::min(rest.size(), room - filled);
    std::copy_n(rest.data(), taken, buffer + filled);
    filled += taken;
    reader->offset += taken;
    if (reader->offset == (*reader->pieces)[reader->piece].size()) {
      ++reader->piece;
      reader->offset = 0;
    }
  }
  return filled;
}

// libcurl rewinds the body to send it again after a redirect that keeps it.
int on_seek_body(void* user, curl_off_t position, int origin) {
  auto* reader = static_cast<PieceReader*>(user);
  if (origin != SEEK_SET || position < 0) return CURL_SEEKFUNC_CANTSEEK;
  auto left = static_cast<std::size_t>(position);
  reader->piece = 0;
  while (reader->piece < reader->pieces->size() && left >= (*reader->pieces)[reader->piece].size()) {
    left -= (*reader->pieces)[reader->piece].size();
    ++reader->piece;
  }
  if (reader->piece == reader->pieces->size() && left > 0) return CURL_SEEKFUNC_FAIL;
  reader->offset = left;
  return CURL_SEEKFUNC_OK;
}

// Codes that libcurl follows when a Location header comes with them.
bool is_followed_redirect(long code) {
  return code == 300 || code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// The code of a status line such as "HTTP/1.1 200 OK"; 0 when unreadable.
long status_code_of(std::string_view status_line) {
  const auto space = status_line.find(' ');
  if (space == std::string_view::npos || status_line.size() < space + 4) return 0;
  long code = 0;
  for (char c : status_line.substr(space + 1, 3)) {
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

// The value of a Content-Length header, or none when it is not a number.
std::optional<std::size_t> content_length_of(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (error != std::errc{} || end == value.data()) return std::nullopt;
  return length;
}

// Marks the answer as started once the head of the final answer is complete:
// interim 1xx heads and redirects that will be followed do not count.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer->head_status = status_code_of(line);
    transfer->head_has_location = false;
    transfer->announced_length.reset();
    transfer->transfer_encoded = false;
  } else if (starts_with_ignoring_case(line, "transfer-encoding:")) {
    transfer->transfer_encoded = true;
  } else if (starts_with_ignoring_case(line, "content-length:")) {
    transfer->announced_length = content_length_of(line.substr(15));
  } else if (starts_with_ignoring_case(line, "location:")) {
    transfer->head_has_location = true;
  } else if (line == "\r\n" || line == "\n") {
    const long code = transfer->head_status;
    if (code >= 200 && !(is_followed_redirect(code) && transfer->head_has_location)) {
      transfer->answer_started = true;
    }
  }
  return size * count;
}

// Called before every request of the transfer, redirects included, once the
// connection stands and before anything is sent on it.
int before_request(void* user, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->body.clear();
  transfer->answer_started = false;
  transfer->head_status = 0;
  char* url = nullptr;
  if (transfer->api->easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) {
    transfer->refused = "the request URL is unknown";
    return CURL_PREREQFUNC_ABORT;
  }
  if (is_https_url(url)) {
    transfer->https_seen = true;
  } else if (transfer->https_seen) {
    transfer->refused = "refused to follow a redirect from https to http";
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

}  // namespace

// Sets libcurl options one after another; `ok` stays true while every one
// was accepted.
struct OptionSetter {
  const CurlApi& api;
  CURL* easy;
  bool ok = true;

  template <class Value>
  void operator()(CURLoption name, Value value) {
    ok = ok && api.easy_setopt(easy, name, value) == CURLE_OK;
  }
};

// Where one request goes, as libcurl is told.
struct Destination {
  RequestTarget target;
  ProxySetting proxy;
};

struct HttpClient::Impl {
  std::shared_ptr<const CurlApi> api;
  CURL* easy = nullptr;
  int timeout_seconds = 0;
  ClientEnvironment env;

  Impl(std::shared_ptr<const CurlApi> loaded, CURL* handle, int timeout, ClientEnvironment environment)
      : api(std::move(loaded)), easy(handle), timeout_seconds(timeout), env(std::move(environment)) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { api->easy_cleanup(easy); }

  bool configure(const HttpRequest& request, const Destination& destination, HeaderList& headers, Transfer& transfer,
                 PieceReader& pieces, char* error_buffer) const;
  void configure_tls(OptionSetter& option) const;
  std::string without_secrets(const HttpRequest& request, std::string_view text) const;
  void configure_proxy(OptionSetter& option, const ProxySetting& proxy) const;
  static void configure_body(OptionSetter& option, const HttpRequest& request, PieceReader& pieces);
};

// libcurl never sees the user parts of the proxy string and the request URL;
// should a text of it quote one all the same, it goes in every spelling, and
// so do those of any other URL the text names.
std::string HttpClient::Impl::without_secrets(const HttpRequest& request, std::string_view text) const {
  std::vector<std::string> spellings = user_part_spellings(env.proxy_for(is_https_url(request.url)));
  std::ranges::move(user_part_spellings(request.url), std::back_inserter(spellings));
  return without_user_parts(text, spellings);
}

// Server and proxy certificates are verified, from TLS 1.2 on.
void HttpClient::Impl::configure_tls(OptionSetter& option) const {
  const char* ca_file = env.ca_file ? env.ca_file->c_str() : nullptr;
  const char* ca_dir = env.ca_dir ? env.ca_dir->c_str() : nullptr;
  option(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  option(CURLOPT_SSL_VERIFYPEER, 1L);
  option(CURLOPT_SSL_VERIFYHOST, 2L);
  option(CURLOPT_CAINFO, ca_file);  // none: the library's built-in bundle is not loaded
  option(CURLOPT_CAPATH, ca_dir);
  option(CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  option(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  option(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  option(CURLOPT_PROXY_CAINFO, ca_file);
  option(CURLOPT_PROXY_CAPATH, ca_dir);
}

void HttpClient::Impl::configure_proxy(OptionSetter& option, const ProxySetting& proxy) const {
  // Always set, so that libcurl never reads the proxy variables itself. String
  // options are copied by libcurl, which decodes these credentials as it
  // decodes those of a proxy string.
  option(CURLOPT_PROXY, proxy.proxy.c_str());
  if (proxy.credentials) {
    option(CURLOPT_PROXYUSERNAME, proxy.credentials->user.c_str());
    if (proxy.credentials->password) option(CURLOPT_PROXYPASSWORD, proxy.credentials->password->c_str());
  }
  option(CURLOPT_NOPROXY, env.no_proxy.c_str());
  option(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

void HttpClient::Impl::configure_body(OptionSetter& option, const HttpRequest& request, PieceReader& pieces) {
  if (!request.body_pieces.empty()) {
    option(CURLOPT_POST, 1L);
    option(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pieces.total()));
    option(CURLOPT_READFUNCTION, &on_read_body);
    option(CURLOPT_READDATA, static_cast<void*>(&pieces));
    option(CURLOPT_SEEKFUNCTION, &on_seek_body);
    option(CURLOPT_SEEKDATA, static_cast<void*>(&pieces));
    if (request.method != "POST") option(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.body) {
    // Binary-safe: the exact size is given, never looked up at the first NUL.
    option(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    option(CURLOPT_POSTFIELDS, request.body->data());
    if (request.method != "POST") option(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else {
    option(CURLOPT_HTTPGET, 1L);
    if (request.method != "GET") option(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
}

bool HttpClient::Impl::configure(const HttpRequest& request, const Destination& destination, HeaderList& headers,
                                 Transfer& transfer, PieceReader& pieces, char* error_buffer) const {
  for (const auto& header : request.headers) {
    // "Name:" alone would remove the header; "Name;" sends it empty.
    headers.add(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  headers.add("Expect:");  // no 100-continue round trip before large bodies
  if (headers.failed) return false;

  OptionSetter option{*api, easy};
  option(CURLOPT_ERRORBUFFER, error_buffer);
  option(CURLOPT_URL, destination.target.url.c_str());
  if (const auto& credentials = destination.target.credentials) {
    option(CURLOPT_USERNAME, credentials->user.c_str());
    if (credentials->password) option(CURLOPT_PASSWORD, credentials->password->c_str());
  }
  // Only http and https, for the first request and for redirects; no scheme guessing.
  option(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  option(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  option(CURLOPT_PATH_AS_IS, 1L);
  option(CURLOPT_FOLLOWLOCATION, 1L);
  option(CURLOPT_MAXREDIRS, kMaxRedirects);
  option(CURLOPT_UNRESTRICTED_AUTH, 0L);  // Authorization stays with the first host, port and scheme
  option(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  configure_tls(option);
  configure_proxy(option, destination.proxy);
  option(CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_seconds) * 1000L);
  option(CURLOPT_NOSIGNAL, 1L);
  option(CURLOPT_ACCEPT_ENCODING, static_cast<const char*>(nullptr));  // no compression
  option(CURLOPT_HTTPHEADER, headers.list);
  option(CURLOPT_WRITEFUNCTION, &on_body);
  option(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
  option(CURLOPT_HEADERFUNCTION, &on_header);
  option(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
  option(CURLOPT_PREREQFUNCTION, &before_request);
  option(CURLOPT_PREREQDATA, static_cast<void*>(&transfer));
  configure_body(option, request, pieces);
  return option.ok;
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

std::expected<HttpClient, std::string> HttpClient::build(int timeout_seconds) {
  auto api = load_curl();
  if (!api) return std::unexpected(api.error());
  CURL* easy = (*api)->easy_init();
  if (easy == nullptr) return std::unexpected("libcurl could not create a transfer handle");
  return HttpClient(std::make_unique<Impl>(std::move(*api), easy, timeout_seconds, ClientEnvironment::read()));
}

std::expected<HttpResponse, HttpFailure> HttpClient::send(const HttpRequest& request) const {
  if (auto reason = refusal(request)) return std::unexpected(HttpFailure{false, *reason});

  const CurlApi& api = *impl_->api;
  auto target = request_target(api, request.url);
  if (!target) return std::unexpected(HttpFailure{false, std::move(target.error())});
  const Destination destination{std::move(*target),
                                proxy_setting(api, impl_->env.proxy_for(is_https_url(request.url)))};

  api.easy_reset(impl_->easy);  // keeps the connection for a fallback request
  HeaderList headers(&api);
  Transfer transfer{.api = &api, .easy = impl_->easy};
  PieceReader pieces{&request.body_pieces};
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  if (!impl_->configure(request, destination, headers, transfer, pieces, error_buffer.data())) {
    return std::unexpected(HttpFailure{false, "libcurl refused a request setting"});
  }

  const CURLcode result = api.easy_perform(impl_->easy);
  if (result != CURLE_OK) {
    if (transfer.unreadable) return std::unexpected(HttpFailure{true, std::move(*transfer.unreadable)});
    const bool proxy_refused = result == CURLE_COULDNT_RESOLVE_PROXY && destination.proxy.unusable;
    std::string description = transfer.refused          ? *transfer.refused
                              : proxy_refused           ? *destination.proxy.unusable
                              : error_buffer[0] != '\0' ? impl_->without_secrets(request, error_buffer.data())
                                                        : std::string(api.easy_strerror(result));
    return std::unexpected(HttpFailure{transfer.answer_started, lossy_utf8(description)});
  }
  long status = 0;
  api.easy_getinfo(impl_->easy, CURLINFO_RESPONSE_CODE, &status);
  return HttpResponse{status, std::move(transfer.body)};
}

}  // namespace torv
