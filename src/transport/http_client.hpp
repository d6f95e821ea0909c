#pragma once
// The blocking HTTPS client: one request at a time, a total time-out, HTTP/1.1,
// TLS 1.2 or later with verified peers, proxies from the environment, at most
// 10 redirects (http and https only, never from https back to http, the
// Authorization header kept to the first host and port), no compression, no
// cookies, and replies bounded at kMaxReplyBytes once decoded.
//
// libcurl is loaded at run time when the first client is built, so commands
// that make no request never pay for the HTTP stack (transport/curl_api.hpp).
// User parts of the request URL and the proxy string never reach libcurl
// inside a URL (transport/url_split.hpp), and the error texts it gives lose
// any it quotes all the same (transport/url_secrets.hpp).
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torv {

// The largest reply body read, counted after any decoding libcurl does (a
// compressed transfer encoding included): a reply past it fails the request
// the moment its first byte beyond the bound arrives.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{256} << 20;

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method;               // GET, POST, PATCH, PUT
  std::string url;                  // absolute, http:// or https://
  std::vector<HttpHeader> headers;  // sent in this order
  std::optional<std::string> body;  // raw bytes, sent with their exact length
  // Set when the request could not be formed (e.g. a body that cannot be
  // written); sending it then fails with this text and nothing is sent.
  std::optional<std::string> unsendable;
  // A body sent as these pieces one after the other, in place of `body`.
  // They are borrowed, not copied: an upload goes out around a large file's
  // bytes where they lie. The caller keeps them alive until `send` returns.
  std::vector<std::string_view> body_pieces{};
};

struct HttpResponse {
  long status = 0;
  std::string body;  // raw bytes as received
};

struct HttpFailure {
  // Whether the status line of the final answer had arrived: failures before
  // it are sending failures, failures after it are reading failures.
  bool answer_started = false;
  std::string description;  // never holds a header value
};

class HttpClient {
 public:
  // Loads the HTTP stack and prepares a client whose requests end after
  // `timeout_seconds` in total. The proxy and trust-store settings of the
  // environment are read here. The error text says why it failed.
  static std::expected<HttpClient, std::string> build(int timeout_seconds);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // Sends one request and reads the whole answer. Header names and values are
  // checked first: a control character in a value fails before any connection.
  // A reply body larger than kMaxReplyBytes is a reading failure.
  std::expected<HttpResponse, HttpFailure> send(const HttpRequest& request) const;

 private:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace torv
