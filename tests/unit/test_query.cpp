/*
 * Checks both percent encoders and the query-string builder against literal text. Outside dot
 * segments the two encoders must agree: only ASCII letters, digits and -._~ stay bare, and every
 * other byte becomes uppercase %XX. Pairs must come out joined in push order, duplicates included.
 */
#include <gtest/gtest.h>

#include "transport/query.hpp"

using namespace torv;

// Both encoders are checked against one table, so a byte kept by one and escaped by the other
// fails here; the NUL case needs the explicit length of 4.
TEST(PercentEncode, KeepsUnreservedAndEscapesEveryOtherByte) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"a/b", "a%2Fb"},
      {"100%", "100%25"},
      {"a+b=c&d?e#f,g", "a%2Bb%3Dc%26d%3Fe%23f%2Cg"},
      {std::string("\x00\x01\x7F\xFF", 4), "%00%01%7F%FF"},
      {"!*'();:@$[]", "%21%2A%27%28%29%3B%3A%40%24%5B%5D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
    EXPECT_EQ(encode_path_segment(c.text), c.encoded) << c.text;
  }
}

// Only the exact segments "." and ".." change, and "../x" stays a single segment once its slash is
// escaped.
TEST(PercentEncode, DotSegmentsCannotChangeTheEndpoint) {
  EXPECT_EQ(encode_path_segment("."), "%2E");
  EXPECT_EQ(encode_path_segment(".."), "%2E%2E");
  EXPECT_EQ(encode_path_segment("..."), "...");
  EXPECT_EQ(encode_path_segment("../x"), "..%2Fx");
  EXPECT_EQ(percent_encode(".."), "..");  // query components keep their dots
}

TEST(QueryString, KeepsPushOrderDuplicatesAndEmptyValues) {
  QueryPairs pairs;
  EXPECT_EQ(build_query_string(pairs), "");
  push_query(pairs, "status", "open");
  push_query(pairs, "q", " a b ");
  push_query(pairs, "empty", "");
  push_query(pairs, "status", "done");
  push_query(pairs, "archived", "true");
  EXPECT_EQ(build_query_string(pairs), "status=open&q=%20a%20b%20&empty=&status=done&archived=true");
}

// A list becomes one pair: {"a","b"} is stored as "a,b" and its comma is escaped only when the
// string is built, so a lone {"x,y"} comes out the same as two values would.
TEST(QueryString, RepeatedValuesAreOnePairWithEscapedCommas) {
  QueryPairs pairs;
  push_query_values(pairs, "tags", {});
  EXPECT_TRUE(pairs.empty());
  push_query_values(pairs, "tags", {"a", "b"});
  push_query_values(pairs, "one", {"x,y"});
  push_query_values(pairs, "blank", {"", ""});
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].second, "a,b");
  EXPECT_EQ(build_query_string(pairs), "tags=a%2Cb&one=x%2Cy&blank=%2C");
}
