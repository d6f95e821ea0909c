#include "transport/url_secrets.hpp"

#include <algorithm>

#include "transport/query.hpp"

namespace torv {
namespace {

constexpr std::string_view kHidden = "***";

// Where the authority of `url` starts: after "://", or at the start.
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

// "%XY" sequences turned into their bytes; a "%" without two hex digits stays.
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

void add_spellings(std::vector<std::string>& out, std::string_view secret, std::string_view suffix) {
  if (secret.empty()) return;
  const std::string decoded = percent_decoded(secret);
  for (const std::string& spelling : {std::string(secret), decoded, percent_encode(decoded)}) {
    std::string full = spelling + std::string(suffix);
    if (std::find(out.begin(), out.end(), full) == out.end()) out.push_back(std::move(full));
  }
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

}  // namespace

std::string url_with_password_hidden(std::string_view url) {
  const std::size_t start = authority_start(url);
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const std::size_t at = url.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  const std::size_t colon = url.substr(start, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  const std::size_t password = start + colon + 1;
  return std::string(url.substr(0, password)) + std::string(kHidden) + std::string(url.substr(start + at));
}

std::vector<std::string> url_secret_spellings(std::string_view url) {
  std::vector<std::string> out;
  const std::size_t start = authority_start(url);
  for (auto at = url.find('@', start); at != std::string_view::npos; at = url.find('@', at + 1)) {
    const std::string_view user_part = url.substr(start, at - start);
    add_spellings(out, user_part, "@");
    if (const auto colon = user_part.find(':'); colon != std::string_view::npos) {
      add_spellings(out, user_part.substr(colon + 1), "");
    }
  }
  return out;
}

std::string without_secrets(std::string_view text, std::span<const std::string> spellings) {
  std::vector<std::string_view> ordered(spellings.begin(), spellings.end());
  std::ranges::sort(ordered, [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  std::string out(text);
  for (const std::string_view spelling : ordered) {
    if (spelling.empty()) continue;
    replace_all(out, spelling, spelling.ends_with('@') ? std::string_view() : kHidden);
  }
  return out;
}

}  // namespace torv
