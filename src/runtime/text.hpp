#pragma once
// Text helpers shared by every module: UTF-8 validation and lossy decoding,
// trimming by the Unicode White_Space property.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torv {

bool is_valid_utf8(std::string_view bytes);

// The character that starts at `pos`: its code point and length in bytes;
// none when the bytes there are not valid UTF-8.
struct Utf8Char {
  char32_t code_point;
  std::size_t length;
};
std::optional<Utf8Char> decode_utf8_at(std::string_view text, std::size_t pos);

// Every maximal invalid subsequence becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

bool is_unicode_white_space(char32_t c);

// White space removed at both ends (Unicode White_Space, not only ASCII).
// Works on UTF-8; invalid bytes count as non-space.
std::string_view trim_unicode(std::string_view text);
inline std::string trimmed(std::string_view text) { return std::string(trim_unicode(text)); }

}  // namespace torv
