/*
 * Builds request query strings and path segments: pairs are pushed unencoded, with a list of
 * values joined by commas into one pair, and build_query_string percent-encodes each key and value
 * only when the string is built.
 */
#include "transport/query.hpp"

#include <cstddef>

namespace torv {
namespace {

bool is_unreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
         byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

void push_query(QueryPairs& pairs, std::string key, std::string value) {
  pairs.emplace_back(std::move(key), std::move(value));
}

void push_query_values(QueryPairs& pairs, std::string key, const std::vector<std::string>& values) {
  if (values.empty()) return;
  std::string joined = values.front();
  for (std::size_t i = 1; i < values.size(); ++i) {
    joined += ',';
    // Commas are joined in raw, so build_query_string encodes them too: values {"a","b"} become
    // "a,b" and are sent as "a%2Cb".
    joined += values[i];
  }
  push_query(pairs, std::move(key), std::move(joined));
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, so bytes at or above 0x80 give indexes 8 to 15: 0xC3 becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      out += c;
    } else {
      out += '%';
      // High nibble then low nibble: a space (0x20) gives kHex[2] and kHex[0], "%20".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string encode_path_segment(std::string_view text) {
  // Dot segments would be removed or climb a level on the way to the service.
  if (text == ".") return "%2E";
  if (text == "..") return "%2E%2E";
  return percent_encode(text);
}

std::string build_query_string(const QueryPairs& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    // An "&" is written only between items, so the result never starts with one.
    if (!out.empty()) out += '&';
    out += percent_encode(key);
    out += '=';
    out += percent_encode(value);
  }
  return out;
}

}  // namespace torv
