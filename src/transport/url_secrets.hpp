#pragma once
// The user part of a URL (user name and password) kept out of what the client
// prints: hidden in a URL that is shown, and removed from error texts that
// quote a URL, in every spelling libcurl might use.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torv {

// `url` with the password of its user part shown as "***"; the user name and
// everything else stay. The user part ends at the last "@" before the first
// "/", "?" or "#" after "://" (or after the start, without a scheme).
std::string url_with_password_hidden(std::string_view url);

// The ways a text may quote the user part of `url` (a proxy string may lack
// the scheme): the user part with its "@", and the password alone, each as
// given, percent-decoded and percent-encoded. Every "@" of the string counts
// as a possible end of the user part, since a malformed URL may hold more.
std::vector<std::string> url_secret_spellings(std::string_view url);

// `text` with each spelling removed: a user part with its "@" goes whole, a
// password alone becomes "***". Longer spellings are removed first.
std::string without_secrets(std::string_view text, std::span<const std::string> spellings);

}  // namespace torv
