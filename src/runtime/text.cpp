/*
 * Implements the shared text helpers over UTF-8. The scanning helpers walk the text with
 * decode_utf8_at and advance by the decoded length. A byte that does not decode counts as one
 * unit, so every scan moves forward.
 */
#include "runtime/text.hpp"

#include <array>
#include <cstdint>

namespace torv {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool contains_control_character(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = decode_utf8_at(text, pos);
    if (c && is_control_character(c->code_point)) return true;
    // An undecodable byte is stepped over one at a time, so invalid input never stalls the loop
    // and is never counted as a control.
    pos += c ? c->length : 1;
  }
  return false;
}

std::string escape_terminal_controls(std::string_view text) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // A negative result is the negated length of an invalid run, so the whole run is skipped and
    // gets one replacement.
    const int sequence = utf8_sequence_at(text, pos);
    if (sequence < 0) {
      out += "\xEF\xBF\xBD";  // as lossy_utf8 does: one U+FFFD per maximal invalid subsequence
      pos += static_cast<std::size_t>(-sequence);
      continue;
    }
    const auto c = decode_utf8_at(text, pos);
    const std::size_t length = c ? c->length : 1;
    if (c && is_control_character(c->code_point) && c->code_point != '\n' && c->code_point != '\t') {
      out += "\\u00";
      out += kHex[(c->code_point >> 4) & 0xF];
      out += kHex[c->code_point & 0xF];
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

std::string_view trim_unicode(std::string_view text) {
  // Leading edge: walk forward over white space characters.
  std::size_t start = 0;
  while (start < text.size()) {
    const auto c = decode_utf8_at(text, start);
    if (!c || !is_unicode_white_space(c->code_point)) break;
    start += c->length;
  }
  // Trailing edge: step back to the start of each character.
  std::size_t end = text.size();
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80 && end - begin < 4) --begin;
    const auto c = decode_utf8_at(text, begin);
    if (!c || begin + c->length != end || !is_unicode_white_space(c->code_point)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_uppered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

std::optional<std::string_view> final_path_component(std::string_view path) {
  while (!path.empty()) {
    while (path.ends_with('/')) path.remove_suffix(1);
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A "." component is dropped and the loop retries on what precedes it, so "a/b/." yields "b",
    // while "a/.." and "/" yield none.
    if (last != ".") return last.empty() || last == ".." ? std::nullopt : std::optional(last);
    path.remove_suffix(last.size());
  }
  return std::nullopt;
}

}  // namespace torv
