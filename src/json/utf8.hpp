#pragma once
// UTF-8 validation, decoding one character, and lossy decoding. They sit with
// the JSON writer, which refuses invalid strings, at the bottom of the layers;
// runtime/text.hpp offers them to everything above.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torv {

bool is_valid_utf8(std::string_view bytes);

// Length of the valid UTF-8 sequence at `pos` (1 for ASCII), or the length of
// its maximal invalid prefix as a negative number (at least -1). No overlong
// forms, no surrogates, nothing above U+10FFFF.
int utf8_sequence_at(std::string_view s, std::size_t pos);

// The character that starts at `pos`: its code point and length in bytes;
// none when the bytes there are not valid UTF-8.
struct Utf8Char {
  char32_t code_point;
  std::size_t length;
};
std::optional<Utf8Char> decode_utf8_at(std::string_view text, std::size_t pos);

// Every maximal invalid subsequence becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace torv
