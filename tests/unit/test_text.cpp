/*
 * Tests the text and output helpers on their own. These cover Unicode trimming, lossy UTF-8
 * repair, terminal-control escaping and control detection. The JSON side covers double formatting,
 * the compact and pretty writers and the depth-limited parser. CliError writes its machine object
 * in a fixed key order, and the output mode is read from raw arguments before any real parsing.
 * Escape-sequence stripping is tested last.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "runtime/cli_error.hpp"
#include "runtime/output_mode.hpp"
#include "runtime/text.hpp"
#include "support.hpp"

using namespace torv;

TEST(Text, TrimsUnicodeWhiteSpace) {
  // Trimming removes no-break space, tab and ideographic space. In the third case a trailing 0xFF
  // is kept as content and not treated as white space.
  EXPECT_EQ(trim_unicode("\xC2\xA0 a b\t\xE3\x80\x80"), "a b");
  EXPECT_EQ(trim_unicode(" \xE2\x80\x83"), "");
  EXPECT_EQ(trim_unicode("x\xFF "), "x\xFF");
}

TEST(Text, LossyUtf8ReplacesMaximalSubparts) {
  EXPECT_EQ(lossy_utf8("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(lossy_utf8("\xE2\x82"), "\xEF\xBF\xBD");                              // truncated sequence: one U+FFFD
  // ED may only be followed by 80..9F, so A0 ends the sequence and each of the three bytes becomes
  // its own U+FFFD.
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));                                        // overlong
  // NUL is a valid UTF-8 character; rejecting it is left to the reply parser.
  EXPECT_TRUE(is_valid_utf8(std::string("a\0b", 3)));
}

TEST(Text, TerminalControlsAreShownAsEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain text\n\twith a tab", "plain text\n\twith a tab"},
      {"\x1b]0;title\x07", "\\u001b]0;title\\u0007"},          // retitles the window
      {"\x1b]52;c;SGk=\x1b\\", "\\u001b]52;c;SGk=\\u001b\\"},  // writes the clipboard
      {"a\rb\x08\x7f", "a\\u000db\\u0008\\u007f"},             // CR, backspace, DEL
      {std::string("nul\0!", 5), "nul\\u0000!"},
      {"\xC2\x9B"
       "2J \xC2\x80 \xC2\x9F",
       "\\u009b2J \\u0080 \\u009f"},  // C1 controls
      {"\xC2\xA0"
       "caf\xC3\xA9 \xE2\x80\xA8",
       "\xC2\xA0"
       "caf\xC3\xA9 \xE2\x80\xA8"},  // other characters kept
      // Invalid UTF-8 never reaches the terminal raw: a lone 0x9B is CSI there.
      {"\x9B"
       "2J\xE2\x82!\xC2",
       "\xEF\xBF\xBD"
       "2J\xEF\xBF\xBD!\xEF\xBF\xBD"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(escape_terminal_controls(text), shown) << text;
}

// Unlike the escaper, the detector counts newline and tab. U+0085 encoded as C2 85 counts, but a
// bare 0x85 byte does not.
TEST(Text, ControlCharactersAreFoundAnywhere) {
  for (const std::string text : {"a\rb", "a\nb", "\tx", "x\x7f", "x\xC2\x85", "\x1b"})
    EXPECT_TRUE(contains_control_character(text)) << text;
  for (const std::string text : {"", "text/plain; charset=utf-8", "caf\xC3\xA9", "\xC2\xA0", "\x85"})
    EXPECT_FALSE(contains_control_character(text)) << text;
}

// JSON doubles always carry a fraction or an exponent ("1.0", "1e20"), while 0.0001 stays in
// decimal form. The query form drops ".0", spells 1e20 out in full and writes negative infinity as
// "-inf".
TEST(Json, DoublesAreShortestWithFraction) {
  EXPECT_EQ(format_json_double(1.0), "1.0");
  EXPECT_EQ(format_json_double(0.1), "0.1");
  EXPECT_EQ(format_json_double(-2.5), "-2.5");
  EXPECT_EQ(format_json_double(1e20), "1e20");
  EXPECT_EQ(format_json_double(1.5e-7), "1.5e-7");
  EXPECT_EQ(format_json_double(0.0001), "0.0001");
  EXPECT_EQ(format_json_double(123456.0), "123456.0");
  EXPECT_EQ(format_query_double(1.0), "1");
  EXPECT_EQ(format_query_double(0.5), "0.5");
  EXPECT_EQ(format_query_double(1e20), "100000000000000000000");
  EXPECT_EQ(format_query_double(-1.0 / 0.0), "-inf");
}

// Plain Json objects are sorted while OrderedJson keeps insertion order; non-ASCII is written raw,
// and an invalid UTF-8 string makes the write fail.
TEST(Json, WriterSortsPlainObjectsAndKeepsOrderedOnes) {
  Json plain = {{"b", 1}, {"a", {{"d", true}, {"c", nullptr}}}};
  EXPECT_EQ(*write_compact(plain), R"({"a":{"c":null,"d":true},"b":1})");
  OrderedJson ordered;
  ordered["z"] = "é\n\"\\";
  ordered["a"] = Json::array();
  EXPECT_EQ(*write_compact(ordered), "{\"z\":\"é\\n\\\"\\\\\",\"a\":[]}");
  EXPECT_EQ(*write_pretty(OrderedJson{{"k", OrderedJson::object()}}), "{\n  \"k\": {}\n}");
  EXPECT_FALSE(write_compact(Json("\xFF")).has_value());
}

// Surrounding white space is accepted, but a byte-order mark, trailing text, 200 nested arrays and
// empty input are all refused.
TEST(Json, LimitedParserRefusesDeepBomAndTrailingText) {
  EXPECT_TRUE(parse_json_limited(" {\"a\":[1]} ").has_value());
  EXPECT_FALSE(parse_json_limited("\xEF\xBB\xBF{}").has_value());
  EXPECT_FALSE(parse_json_limited("{} {}").has_value());
  EXPECT_FALSE(parse_json_limited(std::string(200, '[') + std::string(200, ']')).has_value());
  EXPECT_FALSE(parse_json_limited("").has_value());
}

// The keys stay error, status, details and are not sorted. Ndjson adds "type":"error" first, while
// the details reply is sorted and keeps its own "type". A missing status is written as null.
TEST(CliError, MachineObjectKeepsFixedKeyOrder) {
  CliError error("Not authenticated.", 4, 401);
  EXPECT_EQ(test::error_object(error, OutputMode::Json),
            "{\"error\":\"Not authenticated.\",\"status\":401,\"details\":null}\n");
  CliError with_details("x", 1, 500, test::parsed(R"({"message":"m","code":1,"type":"kept"})"));
  EXPECT_EQ(test::error_object(with_details, OutputMode::Ndjson),
            "{\"type\":\"error\",\"error\":\"x\",\"status\":500,"
            "\"details\":{\"code\":1,\"message\":\"m\",\"type\":\"kept\"}}\n");
  // A message that is not UTF-8 is shown by the lossy rule; a refusing sink is reported.
  EXPECT_EQ(test::error_object(CliError("bad \xFF", 1), OutputMode::Json),
            "{\"error\":\"bad \xEF\xBF\xBD\",\"status\":null,\"details\":null}\n");
  // write_object reports false when the sink refuses a block.
  EXPECT_FALSE(error.write_object(OutputMode::Json, [](std::string_view) { return false; }));
  const auto ser = CliError::serialization("boom");
  EXPECT_EQ(ser.display_text(), "failed to serialize CLI output: boom");
  EXPECT_EQ(ser.exit_code(), 1);
}

// The first argument is skipped as the program name, which is why a leading "--json" has no
// effect. "--output" takes the next argument as its value even when it looks like a flag, and
// scanning continues past "--". With the agent flag set and no usable choice, the result is Json
// instead of Human.
TEST(OutputMode, RawArgumentScan) {
  struct Case {
    std::vector<std::string> args;
    bool agent;
    OutputMode want;
  };
  const std::vector<Case> cases = {
      {{"torv", "--output=ndjson", "tasks", "archive"}, false, OutputMode::Ndjson},
      {{"torv", "--output", "xml", "--json"}, false, OutputMode::Json},
      {{"torv", "--output", "--json", "tasks"}, false, OutputMode::Human},
      {{"torv", "--output", "--json", "tasks"}, true, OutputMode::Json},
      {{"torv", "--", "--output=ndjson", "archive"}, false, OutputMode::Ndjson},
      {{"--json", "tasks"}, false, OutputMode::Human},
      {{"torv", "--output=JSON", "--output", "human"}, true, OutputMode::Human},
      {{"torv", "\xFF", "--output"}, true, OutputMode::Json},
  };
  for (const auto& c : cases) EXPECT_EQ(output_mode_from_raw_args(c.args, c.agent), c.want);
}

TEST(OutputMode, StripsEscapeSequences) {
  // Complete ESC [ sequences are removed, and an unterminated one at the end is dropped too. An
  // ESC not followed by "[", or standing alone at the end, is kept.
  EXPECT_EQ(strip_ansi_codes("\x1b[1mword\x1b[0m"), "word");
  EXPECT_EQ(strip_ansi_codes("a\x1b[31"), "a");
  EXPECT_EQ(strip_ansi_codes("\x1bx"), "\x1bx");
  EXPECT_EQ(strip_ansi_codes("a\x1b"), "a\x1b");
  EXPECT_EQ(strip_ansi_codes("\x1b\x1b[2Jz"), "\x1bz");
}
