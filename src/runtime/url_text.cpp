/*
 * Finds the user part of a URL by first locating where the authority begins, then applying the
 * header's rule up to the first "/", "?" or "#". Password hiding and user-part removal both build
 * on user_part_of, so they agree on its bounds. Positions are byte offsets into the given text.
 */
#include "runtime/url_text.hpp"

#include <algorithm>

namespace torv {
namespace {

constexpr std::string_view kHidden = "***";
constexpr std::string_view kAuthorityEnds = "/?#";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters a scheme is made of, as libcurl's parser reads one.
bool is_scheme_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '+' || c == '-' || c == '.';
}

std::size_t authority_start(std::string_view url) {
  const auto scheme_end = static_cast<std::size_t>(std::ranges::find_if_not(url, is_scheme_character) - url.begin());
  if (scheme_end > 0 && url.substr(scheme_end).starts_with(":/")) {
    return std::min(url.find_first_not_of('/', scheme_end + 1), url.size());
  }
  // Text that does not start with a scheme, such as a proxy string "user:pass@host", falls back to
  // the first "://" or to position 0.
  const auto mark = url.find("://");
  return mark == std::string_view::npos ? 0 : mark + 3;
}

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits of a value up to 65535; leading zeros count for nothing.
bool is_port(std::string_view text) {
  unsigned value = 0;
  for (char c : text) {
    if (!is_digit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // The bound is checked after each digit, so a long run of digits is refused before the value
    // can overflow; "00080" counts as 80.
    if (value > 65535) return false;
  }
  return true;
}

// "host", "host:port" or "[v6]:port", with a port of digits (maybe empty).
bool is_plain_host_and_port(std::string_view authority) {
  std::string_view port;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    port = rest.empty() ? rest : rest.substr(1);
  } else {
    const auto colon = authority.find(':');
    if (authority.empty() || colon == 0) return false;
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  return is_port(port);
}

}  // namespace

std::optional<UserPart> user_part_from(std::string_view url, std::size_t begin) {
  if (begin > url.size()) return std::nullopt;
  const std::size_t end = std::min(url.find_first_of(kAuthorityEnds, begin), url.size());
  const std::string_view authority = url.substr(begin, end - begin);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) return UserPart{begin, begin + at};
  if (is_plain_host_and_port(authority)) return std::nullopt;
  const auto at = url.rfind('@');
  if (at == std::string_view::npos || at < begin) return std::nullopt;
  return UserPart{begin, at};
}

std::optional<UserPart> user_part_of(std::string_view url) { return user_part_from(url, authority_start(url)); }

std::optional<std::pair<std::size_t, std::size_t>> password_of(std::string_view url) {
  const auto part = user_part_of(url);
  if (!part) return std::nullopt;
  // Only the first ":" splits user from password, so "u:a:b" has the password "a:b".
  const auto colon = url.substr(part->begin, part->at - part->begin).find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::size_t password = part->begin + colon + 1;
  return std::pair<std::size_t, std::size_t>{password, part->at - password};
}

std::string url_with_password_hidden(std::string_view url) {
  const auto password = password_of(url);
  if (!password) return std::string(url);
  return std::string(url.substr(0, password->first)) + std::string(kHidden) +
         std::string(url.substr(password->first + password->second));
}

std::string url_without_user_part(std::string_view url) {
  const auto part = user_part_of(url);
  if (!part) return std::string(url);
  return std::string(url.substr(0, part->begin)) + std::string(url.substr(part->at + 1));
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      // "%41" yields byte 65. A "%4" at the end of the text stays as typed, because both digits
      // must lie inside the text.
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace torv
