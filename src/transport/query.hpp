#pragma once
// Query pairs and the byte-wise percent-encoding of query components and
// path ids.
//
// Pairs are stored unencoded, in the order they were pushed; encoding happens
// only when the query string is built. The encoding keeps A-Z, a-z, 0-9 and
// "-._~" and writes every other byte as "%" and two upper-case hex digits.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torv {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Appends (key, value) unchanged.
void push_query(QueryPairs& pairs, std::string key, std::string value);

// Appends one pair holding the values joined with ","; nothing when empty.
void push_query_values(QueryPairs& pairs, std::string key, const std::vector<std::string>& values);

std::string percent_encode(std::string_view text);

// The same encoding, except that a segment that is exactly "." or ".." is sent
// as "%2E" or "%2E%2E": an id must never move the request to another endpoint.
std::string encode_path_segment(std::string_view text);

// "key=value" items joined with "&", both sides percent-encoded; "" for an
// empty list (the caller adds "?" only when this is not empty).
std::string build_query_string(const QueryPairs& pairs);

}  // namespace torv
