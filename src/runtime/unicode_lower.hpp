#pragma once
// Locale-independent lower-casing of UTF-8 text by the full Unicode
// lower-case mapping: a code point may become several ("İ" gives "i" and a
// combining dot), and a capital sigma at the end of a word becomes the final
// sigma. The tables are generated from Python's str.lower()
// (scripts/gen_lowercase_table.py), and the result equals it.
#include <string>
#include <string_view>

namespace torv {

// Bytes that are not valid UTF-8 are copied unchanged.
std::string unicode_lower(std::string_view utf8);

}  // namespace torv
