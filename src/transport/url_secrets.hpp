#pragma once
// User parts of URLs kept out of the error texts the client prints: those of
// the request URL and the proxy string in every spelling, and that of any
// other URL a text names. Where a user part ends is the rule of
// runtime/url_text.hpp.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/url_text.hpp"

namespace torv {

// The ways a text may quote the user part of `url` (user_part_of) with the
// "@" after it: as given, percent-decoded, and percent-encoded whole or with
// the ":" between user name and password kept. None without a user part, or
// with an empty one. At most four, each at most three times as long as `url`.
std::vector<std::string> user_part_spellings(std::string_view url);

// `text` with user parts removed: each of `spellings` wherever it is quoted,
// and so is each tail of one that starts just after an "@" (or "%40") in it,
// since a malformed URL may hold more than one "@"; then, for every "://",
// the user part that user_part_from finds there, up to the end of the line.
// A password quoted without the "@" after it stays: it is no user part, and
// a short one would take unrelated text with it.
std::string without_user_parts(std::string_view text, std::span<const std::string> spellings);

}  // namespace torv
