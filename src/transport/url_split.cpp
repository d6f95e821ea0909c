#include "transport/url_split.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/url_text.hpp"
#include "transport/curl_api.hpp"

namespace torv {
namespace {

// One string parsed by libcurl's URL parser.
class ParsedUrl {
 public:
  ParsedUrl(const CurlApi& api, const std::string& text, unsigned flags) : api_(api), handle_(api.url_new()) {
    parsed_ = handle_ != nullptr && api_.url_set(handle_, CURLUPART_URL, text.c_str(), flags) == CURLUE_OK;
  }
  ParsedUrl(const ParsedUrl&) = delete;
  ParsedUrl& operator=(const ParsedUrl&) = delete;
  ~ParsedUrl() {
    if (handle_ != nullptr) api_.url_cleanup(handle_);
  }

  bool parsed() const { return parsed_; }

  // The part as libcurl holds it, or none when it is absent (or, with
  // CURLU_URLDECODE, cannot be decoded).
  std::optional<std::string> part(CURLUPart which, unsigned flags = 0) const {
    char* text = nullptr;
    if (!parsed_ || api_.url_get(handle_, which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string out(text);
    api_.free_text(text);
    return out;
  }

 private:
  const CurlApi& api_;
  CURLU* handle_;
  bool parsed_ = false;
};

// The flags libcurl parses these strings with (the request URL: with
// CURLOPT_PATH_AS_IS on).
constexpr unsigned kProxyUrlFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME;
constexpr unsigned kRequestUrlFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME | CURLU_PATH_AS_IS;

// The parts that say where a request goes and what it asks for.
constexpr std::array kPlaceParts = {CURLUPART_SCHEME, CURLUPART_OPTIONS, CURLUPART_HOST,  CURLUPART_ZONEID,
                                    CURLUPART_PORT,   CURLUPART_PATH,    CURLUPART_QUERY, CURLUPART_FRAGMENT};

bool same_place(const ParsedUrl& a, const ParsedUrl& b) {
  return std::ranges::all_of(kPlaceParts, [&](CURLUPart which) { return a.part(which) == b.part(which); });
}

// A string with its user part taken out.
struct SplitUrl {
  std::string rest;
  Credentials credentials;  // as written, percent-encoding and all
  bool decodable = false;   // libcurl's decoder, which refuses control characters, takes them
};

enum class SplitFailure {
  unparsable,     // libcurl's parser refuses the string
  no_user_part,   // neither the rule nor libcurl's parser finds a user part: nothing to take out
  not_separable,  // they disagree, or without its user part it would not parse to the same place
};

// The user part that user_part_of finds must be the one libcurl's parser
// finds, and what is left must parse to exactly the same place, without a
// user.
std::expected<SplitUrl, SplitFailure> split_user_part(const CurlApi& api, const std::string& text, unsigned flags) {
  const ParsedUrl whole(api, text, flags);
  if (!whole.parsed()) return std::unexpected(SplitFailure::unparsable);
  auto user = whole.part(CURLUPART_USER);
  auto password = whole.part(CURLUPART_PASSWORD);
  const auto part = user_part_of(text);
  if (!user && !password) return std::unexpected(part ? SplitFailure::not_separable : SplitFailure::no_user_part);
  const std::string user_part = user.value_or("") + (password ? ":" + *password : "");
  if (!part || std::string_view(text).substr(part->begin, part->at - part->begin) != user_part) {
    return std::unexpected(SplitFailure::not_separable);
  }
  std::string rest = url_without_user_part(text);
  const ParsedUrl left(api, rest, flags);
  if (!left.parsed() || left.part(CURLUPART_USER) || left.part(CURLUPART_PASSWORD) || !same_place(whole, left)) {
    return std::unexpected(SplitFailure::not_separable);
  }
  const bool decodable = whole.part(CURLUPART_USER, CURLU_URLDECODE).has_value() &&
                         (!password || whole.part(CURLUPART_PASSWORD, CURLU_URLDECODE).has_value());
  return SplitUrl{std::move(rest), Credentials{user.value_or(""), std::move(password)}, decodable};
}

// Refused by libcurl's URL parser, and holds nothing of the proxy string.
constexpr const char* kRefusedProxy = "\x01";

}  // namespace

ProxySetting proxy_setting(const CurlApi& api, const std::string& proxy) {
  if (proxy.find('@') == std::string::npos) return {proxy};  // no user part, and libcurl quotes it as given
  const auto split = split_user_part(api, proxy, kProxyUrlFlags);
  if (!split && split.error() == SplitFailure::no_user_part) return {proxy};
  if (split && split->decodable) return {split->rest, split->credentials};
  return {kRefusedProxy, std::nullopt, "Unsupported proxy syntax in '" + url_without_user_part(proxy) + "'"};
}

// libcurl decodes the credentials of an http or https URL itself; its
// options take them decoded.
std::expected<RequestTarget, std::string> request_target(const CurlApi& api, const std::string& url) {
  if (url.find('@') == std::string::npos) return RequestTarget{url};
  const auto split = split_user_part(api, url, kRequestUrlFlags);
  if (!split) {
    if (split.error() == SplitFailure::not_separable) {
      return std::unexpected("the request URL has an unusable user part");
    }
    // A user part in a URL that libcurl's parser refuses is not handed to it.
    if (split.error() == SplitFailure::unparsable && user_part_of(url)) {
      return std::unexpected(std::string(api.easy_strerror(CURLE_URL_MALFORMAT)));
    }
    return RequestTarget{url};
  }
  Credentials decoded{percent_decoded(split->credentials.user), std::nullopt};
  if (split->credentials.password) decoded.password = percent_decoded(*split->credentials.password);
  if (decoded.user.contains('\0') || (decoded.password && decoded.password->contains('\0'))) {
    return std::unexpected(std::string(api.easy_strerror(CURLE_URL_MALFORMAT)));
  }
  return RequestTarget{split->rest, std::move(decoded)};
}

}  // namespace torv
