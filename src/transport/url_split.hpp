#pragma once
// User names and passwords written into the proxy string or the request URL.
// libcurl quotes those strings in some of its error texts, cut at its error
// buffer's size, so no masking afterwards can be sure to catch a password.
// Instead libcurl never sees them: the user part (where user_part_of in
// runtime/url_text.hpp ends it) is taken out of the string, libcurl's own URL
// parser must find exactly that user part in the string and the same place
// without it, and the credentials are handed over through their own options,
// which libcurl treats as it treats those of the string.
#include <expected>
#include <optional>
#include <string>

namespace torv {

struct CurlApi;

struct Credentials {
  std::string user;
  std::optional<std::string> password;
};

// What libcurl is given for the proxy of one request.
struct ProxySetting {
  std::string proxy;                         // never holds a user part
  std::optional<Credentials> credentials{};  // for CURLOPT_PROXYUSERNAME and CURLOPT_PROXYPASSWORD, as written
  // Set when the proxy string is not to be used; this is the text to show
  // when libcurl comes to use it.
  std::optional<std::string> unusable{};
};

// The proxy string made ready for libcurl. A string whose user part cannot be
// taken out, or whose credentials libcurl's decoder (which refuses control
// characters) cannot decode, is replaced by one that libcurl's URL parser
// refuses and that holds nothing of it, so that libcurl fails at the very
// point where it would use the proxy and goes on as before when NO_PROXY
// exempts the host; `unusable` then holds libcurl's text for a proxy string
// it cannot use.
ProxySetting proxy_setting(const CurlApi& api, const std::string& proxy);

// What libcurl is given for the request URL.
struct RequestTarget {
  std::string url;                           // never holds a user part
  std::optional<Credentials> credentials{};  // decoded, for CURLOPT_USERNAME and CURLOPT_PASSWORD
};

// The request URL made ready for libcurl, or the text of why it cannot be
// sent: a user part that cannot be taken out, a URL with a user part that
// libcurl's parser refuses, or credentials holding a NUL byte, which libcurl
// would refuse before any connection. A URL without a user part is given
// unchanged, even one that libcurl's parser refuses: libcurl fails on it at
// once and its text for that does not quote the URL.
std::expected<RequestTarget, std::string> request_target(const CurlApi& api, const std::string& url);

}  // namespace torv
