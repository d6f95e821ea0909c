#include "transport/url_secrets.hpp"

#include <algorithm>

#include "transport/query.hpp"

namespace torv {
namespace {

constexpr std::string_view kHidden = "***";
constexpr std::string_view kAuthorityEnds = "/?#";

// Where the authority of `url` starts: after the first "://", or at the start.
std::size_t authority_start(std::string_view url) {
  const auto mark = url.find("://");
  return mark == std::string_view::npos ? 0 : mark + 3;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_port(std::string_view text) {
  if (text.size() > 5 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return false;
  unsigned value = 0;
  for (char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
  return value <= 65535;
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
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (port.find(':') != std::string_view::npos) return false;
    }
  }
  return is_port(port);
}

// Percent-encoded with the ":" between user name and password kept, as a URL
// writes it.
std::string encoded_user_part(std::string_view user_part) {
  const auto colon = user_part.find(':');
  if (colon == std::string_view::npos) return percent_encode(percent_decoded(user_part));
  return percent_encode(percent_decoded(user_part.substr(0, colon))) + ":" +
         percent_encode(percent_decoded(user_part.substr(colon + 1)));
}

void add_spellings(std::vector<std::string>& out, std::string_view user_part) {
  if (user_part.empty()) return;
  const std::string decoded = percent_decoded(user_part);
  for (const std::string& spelling :
       {std::string(user_part), decoded, percent_encode(decoded), encoded_user_part(user_part)}) {
    std::string full = spelling + "@";
    if (std::find(out.begin(), out.end(), full) == out.end()) out.push_back(std::move(full));
  }
}

void remove_all(std::string& text, std::string_view spelling) {
  for (auto pos = text.find(spelling); pos != std::string::npos; pos = text.find(spelling, pos)) {
    text.erase(pos, spelling.size());
  }
}

}  // namespace

std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<UserPart> find_user_part(std::string_view url) {
  const std::size_t begin = authority_start(url);
  const std::size_t end = std::min(url.find_first_of(kAuthorityEnds, begin), url.size());
  const std::string_view authority = url.substr(begin, end - begin);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) return UserPart{begin, begin + at};
  if (is_plain_host_and_port(authority)) return std::nullopt;
  const auto at = url.rfind('@');
  if (at == std::string_view::npos || at < begin) return std::nullopt;
  return UserPart{begin, at};
}

std::string url_with_password_hidden(std::string_view url) {
  const auto part = find_user_part(url);
  if (!part) return std::string(url);
  const auto colon = url.substr(part->begin, part->at - part->begin).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  const std::size_t password = part->begin + colon + 1;
  return std::string(url.substr(0, password)) + std::string(kHidden) + std::string(url.substr(part->at));
}

std::string url_without_user_part(std::string_view url) {
  const auto part = find_user_part(url);
  if (!part) return std::string(url);
  return std::string(url.substr(0, part->begin)) + std::string(url.substr(part->at + 1));
}

std::vector<std::string> url_secret_spellings(std::string_view url) {
  std::vector<std::string> out;
  std::vector<std::size_t> starts = {authority_start(url)};
  for (auto at = url.find('@', starts.front()); at != std::string_view::npos; at = url.find('@', at + 1)) {
    for (const std::size_t start : starts) add_spellings(out, url.substr(start, at - start));
    starts.push_back(at + 1);
  }
  return out;
}

std::string without_secrets(std::string_view text, std::span<const std::string> spellings) {
  std::vector<std::string_view> ordered(spellings.begin(), spellings.end());
  std::ranges::sort(ordered, [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  std::string out(text);
  for (const std::string_view spelling : ordered) {
    if (!spelling.empty()) remove_all(out, spelling);
  }
  return out;
}

}  // namespace torv
