#include "transport/url_secrets.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "runtime/url_text.hpp"
#include "transport/query.hpp"

namespace torv {
namespace {

// Percent-encoded with the ":" between user name and password kept, as a URL
// writes it.
std::string encoded_user_part(std::string_view user_part) {
  const auto colon = user_part.find(':');
  if (colon == std::string_view::npos) return percent_encode(percent_decoded(user_part));
  return percent_encode(percent_decoded(user_part.substr(0, colon))) + ":" +
         percent_encode(percent_decoded(user_part.substr(colon + 1)));
}

// For each length n of a tail of `part`, the longest tail no longer than n
// that may be quoted alone: the whole, or one that starts after "@" or "%40".
std::vector<std::size_t> quotable_tails(std::string_view part) {
  std::vector<std::size_t> longest(part.size() + 1, 0);
  for (std::size_t n = 1; n <= part.size(); ++n) {
    const std::size_t start = part.size() - n;
    const std::string_view before = part.substr(0, start);
    const bool quotable = start == 0 || before.ends_with('@') || before.ends_with("%40");
    longest[n] = quotable ? n : longest[n - 1];
  }
  return longest;
}

// How many bytes at the end of `text` and of `part` are the same.
std::size_t common_tail(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  const std::size_t most = std::min(text.size(), part.size());
  while (n < most && text[text.size() - 1 - n] == part[part.size() - 1 - n]) ++n;
  return n;
}

// A user part that a text may quote, with its quotable tails.
struct Quotable {
  std::string_view part;             // the spelling without its "@"
  std::vector<std::size_t> longest;  // quotable_tails(part)
};

// `text` with the longest quoted spelling or tail removed before every "@".
// The cost is bounded by the text times the shorter of it and the spellings,
// whatever the number of "@" in them.
std::string without_spellings(std::string_view text, const std::vector<Quotable>& quotables) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '@') {
      std::size_t quoted = 0;
      for (const auto& q : quotables) quoted = std::max(quoted, q.longest[common_tail(out, q.part)]);
      if (quoted > 0) {
        out.resize(out.size() - quoted);
        continue;
      }
    }
    out += c;
  }
  return out;
}

// The user part of every URL the text names, each "://" read as the start of
// one whose "@" lies on the same line. Only the part of a line up to its last
// "@" is looked at, which gives the same user parts and keeps the cost linear.
std::string without_quoted_user_parts(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  std::size_t line_end = 0;
  std::optional<std::size_t> last_at;  // of the line that ends at line_end
  for (std::size_t mark = text.find("://"); mark != std::string_view::npos; mark = text.find("://", pos)) {
    const std::size_t start = mark + 3;
    if (start > line_end) {                                                // the first mark of a line
      const std::size_t line_start = text.find_last_of("\r\n", mark) + 1;  // npos + 1 is 0
      line_end = std::min(text.find_first_of("\r\n", start), text.size());
      const auto at = text.substr(line_start, line_end - line_start).rfind('@');
      last_at = at == std::string_view::npos ? std::nullopt : std::optional(line_start + at);
    }
    out.append(text.substr(pos, start - pos));
    pos = start;
    if (!last_at || *last_at < start) continue;
    if (const auto part = user_part_from(text.substr(0, *last_at + 1), start)) pos = part->at + 1;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::vector<std::string> user_part_spellings(std::string_view url) {
  const auto part = user_part_of(url);
  if (!part || part->at == part->begin) return {};
  const std::string_view user_part = url.substr(part->begin, part->at - part->begin);
  const std::string decoded = percent_decoded(user_part);
  std::vector<std::string> out;
  for (const std::string& spelling :
       {std::string(user_part), decoded, percent_encode(decoded), encoded_user_part(user_part)}) {
    std::string full = spelling + "@";
    if (std::ranges::find(out, full) == out.end()) out.push_back(std::move(full));
  }
  return out;
}

std::string without_user_parts(std::string_view text, std::span<const std::string> spellings) {
  std::vector<Quotable> quotables;
  for (const std::string_view spelling : spellings) {
    if (!spelling.ends_with('@') || spelling.size() < 2) continue;
    const std::string_view part = spelling.substr(0, spelling.size() - 1);
    quotables.push_back({part, quotable_tails(part)});
  }
  return without_quoted_user_parts(without_spellings(text, quotables));
}

}  // namespace torv
