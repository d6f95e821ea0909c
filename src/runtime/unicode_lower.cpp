/*
 * Lower-cases UTF-8 by first decoding it into units, so the final-sigma rule can look at
 * neighbouring characters on both sides. Each unit is then written back in one of four ways.
 * Undecodable bytes stay unchanged, capital sigma is chosen by context, a code point in
 * kLowerMulti takes its multi-character mapping, and the rest go through kLowerRanges. The range
 * tables are binary-searched and must be sorted by first code point.
 */
#include "runtime/unicode_lower.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/text.hpp"

namespace torv {
namespace {

// A run of code points from first to last. Every stride-th one, counted from first, lowers to
// itself plus delta.
struct LowerRange {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::uint8_t stride;
};

struct LowerMulti {
  char32_t code_point;
  std::u32string_view lower;
};

struct CodeRange {
  char32_t first;
  char32_t last;
};

#include "runtime/unicode_lower_table.inc"

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;
constexpr char32_t kNotACodePoint = 0xFFFFFFFF;  // marks a byte that is not UTF-8

// One decoded character, or one byte that is not part of valid UTF-8.
struct Unit {
  char32_t code_point;
  // The original byte, read only when code_point is kNotACodePoint; it is 0 for decoded
  // characters.
  unsigned char raw;
};

std::vector<Unit> decode(std::string_view s) {
  std::vector<Unit> units;
  units.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const auto decoded = decode_utf8_at(s, pos);
    if (!decoded) {
      units.push_back({kNotACodePoint, static_cast<unsigned char>(s[pos])});
      ++pos;
      continue;
    }
    units.push_back({decoded->code_point, 0});
    pos += decoded->length;
  }
  return units;
}

// Encodes one code point as one to four UTF-8 bytes, chosen by its range; U+03C3, being below
// 0x800, takes two bytes.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool in_ranges(std::span<const CodeRange> ranges, char32_t cp) {
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), cp,
                                      [](char32_t value, const CodeRange& range) { return value < range.first; });
  // upper_bound finds the first range starting after cp, so only the range before it can hold cp,
  // and only if cp is not past its last.
  return after != ranges.begin() && cp <= std::prev(after)->last;
}

char32_t lower_single(char32_t cp) {
  const std::span<const LowerRange> ranges(kLowerRanges);
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), cp,
                                      [](char32_t value, const LowerRange& range) { return value < range.first; });
  if (after == ranges.begin()) return cp;
  const LowerRange& range = *std::prev(after);
  // With first 10, stride 2 and delta 1, code point 12 becomes 13, while 11 is returned unchanged
  // because (11 - 10) % 2 is 1.
  if (cp > range.last || (cp - range.first) % range.stride != 0) return cp;
  return static_cast<char32_t>(static_cast<std::int64_t>(cp) + range.delta);
}

const LowerMulti* lower_multi(char32_t cp) {
  // unicode_lower checks this table before lower_single, so an entry here overrides any range that
  // covers the same code point.
  for (const LowerMulti& entry : kLowerMulti) {
    if (entry.code_point == cp) return &entry;
  }
  return nullptr;
}

bool is_case_ignorable(const Unit& unit) {
  return unit.code_point != kNotACodePoint && in_ranges(kCaseIgnorable, unit.code_point);
}

bool is_cased(const Unit& unit) { return unit.code_point != kNotACodePoint && in_ranges(kCased, unit.code_point); }

// Final sigma: a cased letter before it and none after it, case-ignorable
// characters (apostrophes, combining marks) skipped on both sides.
bool ends_word(const std::vector<Unit>& units, std::size_t at) {
  std::size_t before = at;
  while (before > 0 && is_case_ignorable(units[before - 1])) --before;
  // A sigma with no cased character before it, even past ignorable characters, stays the ordinary
  // small sigma.
  if (before == 0 || !is_cased(units[before - 1])) return false;
  std::size_t after = at + 1;
  while (after < units.size() && is_case_ignorable(units[after])) ++after;
  return after == units.size() || !is_cased(units[after]);
}

}  // namespace

std::string unicode_lower(std::string_view utf8) {
  const std::vector<Unit> units = decode(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const Unit& unit = units[i];
    if (unit.code_point == kNotACodePoint) {
      out += static_cast<char>(unit.raw);
    } else if (unit.code_point == kCapitalSigma) {
      append_utf8(out, ends_word(units, i) ? kFinalSigma : kSmallSigma);
    } else if (const LowerMulti* multi = lower_multi(unit.code_point)) {
      for (const char32_t cp : multi->lower) append_utf8(out, cp);
    } else {
      append_utf8(out, lower_single(unit.code_point));
    }
  }
  return out;
}

}  // namespace torv
