// The reply value against nlohmann's reader and the client's compact writer
// as an independent oracle: the same texts accepted and the same bytes
// written, over a table of edge cases and every reply in the fuzz corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "json/reply.hpp"
#include "json/writer.hpp"
#include "runtime/text.hpp"
#include "support.hpp"

namespace torv {
namespace {

using test::compact;
using test::ndjson;

// The ndjson rule written through the oracle.
std::string oracle_ndjson(std::string_view label, const Json& value) {
  if (!value.is_object()) return "{\"payload\":" + *write_compact(value) + ",\"type\":\"" + std::string(label) + "\"}";
  Json copy = value;
  copy["type"] = label;
  return *write_compact(copy);
}

// Both parsers on `text`; when they accept it, the written bytes must agree.
void expect_same(const std::string& text, std::size_t max_depth = kMaxJsonDepth) {
  // nlohmann's reader stops at a NUL byte; a reply refuses a text holding one.
  const bool has_nul = text.find('\0') != std::string::npos;
  const std::optional<Json> oracle = has_nul ? std::nullopt : parse_json_limited(text, max_depth);
  const std::optional<Reply> reply = Reply::parse(text, max_depth);
  ASSERT_EQ(reply.has_value(), oracle.has_value()) << testing::PrintToString(text);
  if (!oracle) return;
  const auto written = write_compact(*oracle);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(compact(reply->root()), *written) << text;
  EXPECT_EQ(ndjson("tasks.list", reply->root()), oracle_ndjson("tasks.list", *oracle)) << text;
}

TEST(Reply, AgreesWithTheGenericParserAndWriter) {
  const std::vector<std::string> cases = {
      // numbers: 64-bit edges, "-0", floats, overflow refused, underflow kept
      "0",
      "-0",
      "-0.0",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "1e400",
      "-1e400",
      "1e-400",
      "1.5",
      "1E2",
      "2.5e-7",
      "123456789012345678901234567890",
      "1" + std::string(400, '0'),
      "01",
      "1.",
      ".5",
      "+1",
      "-",
      "1e",
      "1e+",
      "0x10",
      "[1,2,]",
      "NaN",
      // strings: escapes, surrogates, control characters, UTF-8
      R"("a\"b\\c\/d\b\f\n\r\t")",
      R"("\u0000\u001f\u007f\u00e9\u20AC")",
      R"("\ud83d\ude00")",
      R"("\ud83d")",
      R"("\ude00")",
      R"("\ud83dx")",
      R"("\ud83d\u0041")",
      R"("\x")",
      R"("\u12")",
      "\"tab\there\"",
      "\"caf\xC3\xA9\"",
      "\"\xC3\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xE2\x82\xAC and more text to pass sixteen bytes\"",
      "\"" + std::string(40, 'x') + "\\n" + std::string(40, 'y') + "\"",
      "\"unterminated",
      // objects: order, duplicates (the last wins), "type" in the ndjson rule
      R"({"b":1,"a":2,"c":{"z":1,"y":[3,{"k":"v","a":null}]}})",
      R"({"a":1,"a":2,"b":3,"a":4})",
      R"({"type":"old","data":1})",
      R"({"zeta":1,"alpha":2})",
      R"({"types":1,"typ":2})",
      R"({"\u0061":1,"a":2})",
      R"({"é":1,"e":2,"Z":3})",
      "{}",
      "[]",
      R"({"a":{}})",
      R"([[],[[]]])",
      // values of every width side by side: one-digit and longer integers,
      // floats, strings, containers, literals
      R"([0,7,-7,42,-0,1.5,1e1,"",[],{},true,null,"s",123])",
      R"({"d":9,"i":12,"f":0.5,"s":"t","o":{"x":[1,22]},"n":null,"d":3})",
      // literals and white space
      " \t\n\r[ true , false , null ]\n",
      "tru",
      "nul",
      "truex",
      "[true false]",
      R"({"a" 1})",
      R"({"a":1,})",
      R"({1:2})",
      "",
      " ",
      "\xEF\xBB\xBF{}",
      "{} {}",
      "[1]x",
      // a NUL byte inside the value is refused
      std::string("[1\0]", 4),
      std::string("\0", 1),
      std::string("\"a\0\"", 4),
  };
  for (const std::string& text : cases) expect_same(text);
}

// Unlike nlohmann's reader, which stops at a NUL byte, a reply ends only at
// the end of its text.
TEST(Reply, RefusesANulByteAfterTheValue) {
  for (const std::string& text : {std::string("{}\0x", 4), std::string("1 \0x", 4), std::string("[]\0", 3)})
    EXPECT_FALSE(Reply::parse(text).has_value()) << testing::PrintToString(text);
}

TEST(Reply, NestingLimitIsCountedWhileParsing) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  expect_same(nested(kMaxJsonDepth));
  expect_same(nested(kMaxJsonDepth + 1));
  EXPECT_TRUE(Reply::parse(nested(kMaxJsonDepth)).has_value());
  EXPECT_FALSE(Reply::parse(nested(kMaxJsonDepth + 1)).has_value());
  EXPECT_FALSE(Reply::parse(R"({"a":[1]})", 1).has_value());
  expect_same(R"({"a":[1]})", 2);
}

TEST(Reply, ReadsMembersInPlace) {
  const auto reply = Reply::parse(R"({"b":"x","a":[1,-0,2.5],"b":"y","n":18446744073709551615,"o":{"k":1}})");
  ASSERT_TRUE(reply.has_value());
  const ReplyValue root = reply->root();
  EXPECT_EQ(root.raw_size(), 5u);  // duplicates counted
  EXPECT_EQ(root.find("b")->text(), "y");
  EXPECT_FALSE(root.find("missing").has_value());
  EXPECT_FALSE(root.find("a")->find("b").has_value());
  const auto range = root.find("a")->elements();
  const std::vector<ReplyValue> elements(range.begin(), range.end());
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].as_non_negative_integer(), 1u);
  EXPECT_EQ(elements[1].as_non_negative_integer(), 0u);
  EXPECT_EQ(elements[1].number_text(), "0");
  EXPECT_EQ(elements[2].number_text(), "2.5");
  EXPECT_FALSE(elements[2].as_non_negative_integer().has_value());
  EXPECT_EQ(root.find("n")->as_non_negative_integer(), 18446744073709551615u);
  // Only arrays have elements; a nested array is one element, skipped whole.
  for (const char* key : {"b", "n", "o"}) {
    const auto none = root.find(key)->elements();
    EXPECT_TRUE(none.begin() == none.end()) << key;
  }
  // Finding a member steps over values of every width.
  const auto mixed = Reply::parse(R"({"d":9,"i":-12,"f":2.5e1,"s":"t\n","o":{"x":[1]},"t":true,"z":7})");
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(mixed->root().find("z")->as_non_negative_integer(), 7u);
  EXPECT_EQ(mixed->root().find("d")->as_double(), 9.0);
  EXPECT_EQ(mixed->root().find("i")->as_double(), -12.0);
  EXPECT_EQ(mixed->root().find("f")->as_double(), 25.0);
  EXPECT_EQ(mixed->root().find("s")->text(), "t\n");
  EXPECT_TRUE(mixed->root().find("t")->as_bool());
  const auto outer = Reply::parse(R"([[1,[2]],{"a":[3]},4])");
  std::vector<std::string> seen;
  for (const ReplyValue element : outer->root().elements()) seen.push_back(compact(element));
  EXPECT_EQ(seen, (std::vector<std::string>{"[1,[2]]", R"({"a":[3]})", "4"}));
}

// Containers of none, one and more values are held in different widths: each
// knows its count, its values and the value after it.
TEST(Reply, CountsAndStepsOverContainersOfEveryWidth) {
  struct Case {
    const char* text;
    std::size_t count;
  };
  const Case cases[] = {
      {"[]", 0},
      {"[7]", 1},
      {"[[]]", 1},
      {"[[1,2]]", 1},
      {"[1,2]", 2},
      {"{}", 0},
      {R"({"a":[]})", 1},
      {R"({"a":{"b":1}})", 1},
      {R"({"a":1,"b":[]})", 2},
      {"[{},[],[[]]]", 3},
  };
  for (const Case& c : cases) {
    // Inside an object, before a last member it must step over to be found.
    const std::string text = std::string(R"({"v":)") + c.text + R"(,"z":5})";
    const auto reply = Reply::parse(text);
    ASSERT_TRUE(reply.has_value()) << text;
    const ReplyValue value = *reply->root().find("v");
    EXPECT_EQ(value.raw_size(), c.count) << c.text;
    EXPECT_EQ(value.empty(), c.count == 0) << c.text;
    if (value.is_array()) {
      const auto range = value.elements();
      EXPECT_EQ(static_cast<std::size_t>(std::distance(range.begin(), range.end())), c.count) << c.text;
    }
    EXPECT_EQ(reply->root().find("z")->as_non_negative_integer(), 5u) << c.text;
    EXPECT_EQ(compact(value), c.text);
  }
}

TEST(Reply, BlockWriterHandsOverLargeTextsWhole) {
  std::vector<std::size_t> blocks;
  BlockWriter out([&](std::string_view block) {
    blocks.push_back(block.size());
    return blocks.size() < 3;
  });
  out.put(std::string(100, 'a'));
  out.put(std::string(1 << 20, 'b'));
  out.put(std::string(10, 'c'));
  EXPECT_FALSE(out.finish());  // the sink refused the third block
  EXPECT_EQ(blocks, (std::vector<std::size_t>{100, std::size_t{1} << 20, 10}));
}

TEST(Reply, AgreesOnEveryReplyOfTheFuzzCorpus) {
  const std::filesystem::path corpus = std::filesystem::path(TORV_SOURCE_DIR) / "fuzz" / "corpus" / "reply";
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    expect_same(bytes);
    expect_same(lossy_utf8(bytes));
    ++seen;
  }
  EXPECT_GT(seen, 0u);
}

}  // namespace
}  // namespace torv
