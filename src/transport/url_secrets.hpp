#pragma once
// The user part of a URL (user name and password) kept out of what the client
// prints: hidden in a URL that is shown, and removed from error texts that
// quote a URL.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torv {

// Where the user part of `url` lies: from `begin` up to `at`, the "@" that
// ends it. The user part starts after the first "://" (or at the start,
// without one). When the text between there and the first "/", "?" or "#"
// holds an "@", the last such "@" ends the user part. Otherwise, when that
// text is a plain host with an optional port of digits, there is no user part;
// when it is not (a password holding "/", "?" or "#" makes it "user:pa"), the
// last "@" of the whole URL ends the user part. So a URL that could not be
// sent as given is hidden past the end of its user part rather than short of
// it.
struct UserPart {
  std::size_t begin = 0;
  std::size_t at = 0;
};
std::optional<UserPart> find_user_part(std::string_view url);

// `url` with the password of its user part shown as "***"; the user name and
// everything else stay. A user part without ":" has no password and stays.
std::string url_with_password_hidden(std::string_view url);

// `url` with its user part and the "@" after it removed.
std::string url_without_user_part(std::string_view url);

// The ways a text may quote the user part of `url` with its "@" (a proxy
// string may lack the scheme): as given, percent-decoded and percent-encoded
// (whole, or user name and password apart).
// Every "@" of the string counts as a possible end of the user part, and the
// authority's start and every "@" before it as a possible start, since a
// malformed URL may hold more than one.
std::vector<std::string> url_secret_spellings(std::string_view url);

// `text` with each spelling removed, longer spellings first.
std::string without_secrets(std::string_view text, std::span<const std::string> spellings);

// "%XY" sequences turned into their bytes; a "%" without two hex digits stays.
std::string percent_decoded(std::string_view text);

}  // namespace torv
