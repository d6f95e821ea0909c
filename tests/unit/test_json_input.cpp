#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.hpp"

using namespace torv;

namespace {

// The reader's own message on the text as it is: the oracle for positions.
std::string reference_error(const std::string& text) {
  try {
    [[maybe_unused]] const Json parsed = Json::parse(text);
  } catch (const Json::exception& error) {
    std::string what = error.what();
    what.erase(0, what.find("] ") + 2);
    // The excerpt of what was last read goes; what was expected after it stays.
    if (const auto excerpt = what.find("; last read: '"); excerpt != std::string::npos) {
      const auto expected = what.find("'; expected ", excerpt);
      what.erase(excerpt, expected == std::string::npos ? std::string::npos : expected + 1 - excerpt);
    }
    return what;
  }
  return "";
}

}  // namespace

// White space runs are cut before the reader sees them; its messages still
// give the position in the text as written.
TEST(JsonInput, ErrorPositionsCountTheTextAsWritten) {
  const std::vector<std::string> cases = {
      "{\n  \"id\": \"e1\",\n}",
      "[1,\n\n\n   \t  2\r\n   x]",
      "   \n\n   ",
      "",
      "{\"a\":   1   \n\n  \"b\": 2}",
      "[\"a  \\\"  b\"   ,   tru  ]",
      "{}   \n   {}",
      "[1   2]",  // white space still separates tokens
      "\n\n  \"\t\"",
      "[-   1]",
  };
  for (const std::string& text : cases) {
    const auto parsed = parse_json_document(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), reference_error(text)) << text;
  }
}

TEST(JsonInput, ValuesAreReadAsWritten) {
  const std::string text = "  {\"k  \\\"\\\\\": [ \"a \\t  b\" ,\n\n 1 ,  null , \"  \" ]  }  \n";
  const auto parsed = parse_json_document(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, Json::parse(text));
}
