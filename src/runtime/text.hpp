#pragma once
// Text helpers shared by every module: UTF-8 validation and lossy decoding
// (from json/utf8.hpp), trimming by the Unicode White_Space property, and
// ASCII case mapping.
#include <string>
#include <string_view>

#include "json/utf8.hpp"

namespace torv {

bool is_unicode_white_space(char32_t c);

// White space removed at both ends (Unicode White_Space, not only ASCII).
// Works on UTF-8; invalid bytes count as non-space.
std::string_view trim_unicode(std::string_view text);
inline std::string trimmed(std::string_view text) { return std::string(trim_unicode(text)); }

// ASCII letters mapped to the other case; every other byte unchanged.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string ascii_lowered(std::string_view text);
std::string ascii_uppered(std::string_view text);

}  // namespace torv
