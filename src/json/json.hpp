#pragma once
// JSON values and the client's own JSON writer.
//
// Two value types, one role each. `Reply` (json/reply.hpp) is what the
// service sends: parsed in place, read by the renderers and written in blocks.
// nlohmann's types below are what the client builds itself: request bodies,
// the config file, input documents, output records and error objects (a
// record that quotes part of a reply converts that part).
//
// `Json` keeps object keys in ascending byte order (every reply, body and
// receipt); `OrderedJson` keeps insertion order (output records, the error
// object, the version record). The writer never throws: invalid UTF-8 in a
// string or a binary value is reported as an error text instead.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace torv {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Compact JSON text: no white space between tokens.
std::expected<std::string, std::string> write_compact(const Json& value);
std::expected<std::string, std::string> write_compact(const OrderedJson& value);

// Pretty JSON text: two spaces per level, "key": value, {} and [] when empty,
// no line end after the last token.
std::expected<std::string, std::string> write_pretty(const OrderedJson& value);

// A JSON string literal for `text` (quotes included), or an error when the
// text is not valid UTF-8.
std::expected<std::string, std::string> quote_json_string(std::string_view text);

// A double as JSON writes it: shortest round-trip digits, whole numbers with
// ".0", exponent form outside [1e-5, 1e16); non-finite values give "null".
std::string format_json_double(double value);

// A double as a query value: shortest round-trip digits, never an exponent,
// no fraction when whole; NaN, inf and -inf for non-finite values.
std::string format_query_double(double value);

// Parses exactly one JSON value (white space around it allowed). Returns none
// for text that is not JSON, that starts with a byte-order mark, or that nests
// deeper than `max_depth` arrays and objects.
inline constexpr std::size_t kMaxJsonDepth = 128;
std::optional<Json> parse_json_limited(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// One JSON value like `parse_json_limited`, or why the text is not one: the
// reader's message with line and column. The message never quotes the text
// back, since a wrong file may hold secrets.
std::expected<Json, std::string> parse_json_document(std::string_view text);

// Deepest nesting of arrays and objects in `text`, counted outside strings.
std::size_t json_nesting_depth(std::string_view text);

}  // namespace torv
