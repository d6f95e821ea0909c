#pragma once
// The text of a URL as a user writes it: where its user part (user name and
// password) lies, the URL shown with the password hidden or with the user
// part taken out, and percent-decoding. One rule says where a user part ends;
// everything that shows, removes or sends a user part goes by it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace torv {

// The user part of a URL: from `begin` up to `at`, the "@" that ends it.
struct UserPart {
  std::size_t begin = 0;
  std::size_t at = 0;
};

// Where the user part of a URL whose authority starts at `begin` of `url`
// lies. When the text from there to the first "/", "?" or "#" holds an "@",
// the last such "@" ends the user part. Otherwise, when that text is a plain
// host with an optional port of digits, there is none; when it is not (a
// password holding "/", "?" or "#" makes it "user:pa"), the last "@" of `url`
// ends the user part. So a URL that could not be sent as given is hidden past
// the end of its user part rather than short of it. Linear in `url`.
std::optional<UserPart> user_part_from(std::string_view url, std::size_t begin);

// The same, with the authority starting after the scheme, its ":" and the
// "/" that follow ("http://", "http:/"), else after the first "://", else at
// the start (a proxy string may lack the scheme).
std::optional<UserPart> user_part_of(std::string_view url);

// Where the password of `url`'s user part lies: its first byte and its size
// (which may be 0). None when the user part has no ":", and so no password.
std::optional<std::pair<std::size_t, std::size_t>> password_of(std::string_view url);

// `url` with the password of its user part shown as "***"; the user name and
// everything else stay. A user part without ":" has no password and stays.
std::string url_with_password_hidden(std::string_view url);

// `url` with its user part and the "@" after it removed.
std::string url_without_user_part(std::string_view url);

// "%XY" sequences turned into their bytes; a "%" without two hex digits stays.
std::string percent_decoded(std::string_view text);

}  // namespace torv
