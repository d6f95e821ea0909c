#pragma once
// Text helpers shared by every module: UTF-8 validation and lossy decoding
// (from json/utf8.hpp), trimming by the Unicode White_Space property, ASCII
// case mapping, control characters, and the final component of a path.
#include <optional>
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

// The C0 controls, DEL and the C1 controls (U+0080 to U+009F).
bool is_control_character(char32_t c);

// Whether the UTF-8 text holds a control character (line ends and tabs too).
bool contains_control_character(std::string_view text);

// Text made safe for a terminal: every control character other than "\n" and
// "\t" is shown as a visible escape such as "\u001b", so that text from the
// service or a file cannot move the cursor, retitle the window or reach the
// clipboard. Bytes that are not valid UTF-8 (a lone 0x9B is CSI on an 8-bit
// terminal) become U+FFFD by the rule of lossy_utf8. Everything else is kept.
std::string escape_terminal_controls(std::string_view text);

// The final component of a path, as an upload names its file: trailing "/"
// and "." components ignored; none for a path that ends in "..", for "/" and
// for an empty path.
std::optional<std::string_view> final_path_component(std::string_view path);

}  // namespace torv
