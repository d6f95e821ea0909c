#include "runtime/text.hpp"

namespace torv {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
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

}  // namespace torv
