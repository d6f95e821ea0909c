#pragma once
// Display text from reply values.
//
// Two rules exist side by side. The output records use `scalar_string`:
// strings trimmed, numbers and booleans turned into text, empty results
// treated as absent. The generic, status and receipt renderers use
// `non_empty_text`: a member counts only when it is a non-empty JSON string,
// and it is shown unchanged.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "json/reply.hpp"

namespace torv {

// The member `key` of `value`, or null when `value` is not an object or lacks
// the key. Never fails.
const Json* find_member(const Json& value, std::string_view key);

// The value's string when it is a JSON string with at least one character.
const std::string* non_empty_text(const Json* value);
inline const std::string* non_empty_text(const Json& value) { return non_empty_text(&value); }

// true/false, a number as the JSON writer writes it, or a trimmed non-empty
// string; none for null, arrays, objects and blank strings.
std::optional<std::string> scalar_string(const Json& value);

// The display text of the first key (in order) whose member gives one; a
// member that gives none does not stop the search.
std::optional<std::string> first_scalar_string(const Json& value, std::initializer_list<std::string_view> keys);

// The display texts of an array's elements that have one, in order; anything
// but an array gives the empty list.
std::vector<std::string> collect_scalar_strings(const Json& items);

// The text with a leading ASCII lower-case letter made upper-case.
std::string title_case_ascii(std::string_view text);

// A count as the service sent it: a JSON integer that is not negative.
// Floats (3.0 included), negative numbers, strings and the rest give none.
std::optional<std::uint64_t> non_negative_integer(const Json* value);

// The same rules read from a reply in place.
std::optional<std::string> scalar_string(ReplyValue value);
std::optional<std::string> first_scalar_string(ReplyValue value, std::initializer_list<std::string_view> keys);
std::vector<std::string> collect_scalar_strings(std::optional<ReplyValue> items);
std::optional<std::uint64_t> non_negative_integer(std::optional<ReplyValue> value);

// The texts joined with `separator` between neighbours.
std::string join_texts(const std::vector<std::string>& texts, std::string_view separator);

}  // namespace torv
