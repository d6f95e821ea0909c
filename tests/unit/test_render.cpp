// The generic reply renderer, the ndjson rule, the version output and local
// operation ids.
#include <gtest/gtest.h>

#include <unistd.h>

#include "json/json.hpp"
#include "json/reply.hpp"
#include "large_reply.hpp"
#include "output/render.hpp"
#include "output/version.hpp"
#include "runtime/settings.hpp"
#include "support.hpp"

using namespace torv;

namespace {

using test::parsed;

// Runs the generic renderer on a parsed reply and expects it to succeed; on failure it returns
// "<error>" so the caller's EXPECT_EQ fails with a readable value instead of dereferencing an
// empty result.
std::string render(OutputMode mode, std::string_view label, std::string_view title, std::string_view text) {
  auto out = render_reply_value(mode, label, title, parsed(text));
  EXPECT_TRUE(out.has_value()) << text;
  return out ? test::output_text(*out) : "<error>";
}

}  // namespace

TEST(GenericRenderer, JsonWritesTheReplyAsItCame) {
  struct Case {
    const char* reply;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"b":1,"a":{"d":2,"c":3}})", R"({"a":{"c":3,"d":2},"b":1})"},
      {R"({"n":[1,-2,3.0,2.5,1e300,18446744073709551615]})", R"({"n":[1,-2,3.0,2.5,1e300,18446744073709551615]})"},
      {R"({"s":"  spaced  \u00e9\n\"q\"\\","type":"kept"})",
       "{\"s\":\"  spaced  \xC3\xA9\\n\\\"q\\\"\\\\\",\"type\":\"kept\"}"},
      {R"({"Z":1,"a":2,"\u00e9":3,"_":4})", "{\"Z\":1,\"_\":4,\"a\":2,\"\xC3\xA9\":3}"},
      {"[3,{}]", "[3,{}]"},
      {"null", "null"},
      {R"("text")", R"("text")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render(OutputMode::Json, "tasks.list", "Tasks", c.reply), std::string(c.expected) + "\n");
}

// In Ndjson mode an object reply gets "type" set to the label, replacing any "type" it had, and
// the key is then sorted with the rest. A non-object reply is wrapped as
// {"payload":...,"type":label}. A nested "type" is left alone, and the label is escaped like any
// string, as the quoted label shows.
TEST(GenericRenderer, NdjsonRule) {
  struct Case {
    const char* label;
    const char* reply;
    const char* expected;
  };
  const Case cases[] = {
      {"tasks.get", R"({"type":"task","id":"t1"})", R"({"id":"t1","type":"tasks.get"})"},
      {"tasks.list", "[1,2]", R"({"payload":[1,2],"type":"tasks.list"})"},
      {"tasks.list", "null", R"({"payload":null,"type":"tasks.list"})"},
      {"tasks.list", R"("x")", R"({"payload":"x","type":"tasks.list"})"},
      {"tasks.list", "2.0", R"({"payload":2.0,"type":"tasks.list"})"},
      {"tasks.list", R"({"zeta":1,"alpha":2})", R"({"alpha":2,"type":"tasks.list","zeta":1})"},
      {"tasks.list", R"({"u":{"type":"inner","b":1,"a":2}})",
       R"({"type":"tasks.list","u":{"a":2,"b":1,"type":"inner"}})"},
      {"tasks.list", "{}", R"({"type":"tasks.list"})"},
      {"l", R"({"typeA":1,"typ":2,"\u00e9":3,"Type":4})",
       "{\"Type\":4,\"typ\":2,\"type\":\"l\",\"typeA\":1,\"\xC3\xA9\":3}"},
      {"quote\"d", R"({"a":1})", R"({"a":1,"type":"quote\"d"})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render(OutputMode::Ndjson, c.label, "T", c.reply), std::string(c.expected) + "\n");
}

// The writer's ndjson rule with "type" first, as the error object and the
// fixed records use it: the label replaces a "type" of the record, the rest
// keeps its declared order, a reply value inside stays sorted.
TEST(NdjsonRule, TypeFirstOrder) {
  // Writes through a JsonWriter with label "l" in TypeFirst order, so the objects below show the
  // writer's declared order rather than sorted order.
  const auto type_first = [](const std::function<void(JsonWriter&)>& write) {
    return test::written_ndjson("l", write, NdjsonOrder::TypeFirst);
  };
  const auto one = [](JsonWriter& w) { w.number(std::uint64_t{1}); };
  const auto two = [](JsonWriter& w) { w.number(std::uint64_t{2}); };
  // Declares "y" before "x" on purpose: the expected text keeps that order, proving writer objects
  // are not sorted.
  const auto nested = [&](JsonWriter& w) { w.object({{"y", one}, {"x", two}}); };
  // The record's own "type":2 is dropped and the label goes first, ahead of "b" and "a".
  EXPECT_EQ(type_first([&](JsonWriter& w) { w.object({{"b", one}, {"type", two}, {"a", nested}}); }),
            R"({"type":"l","b":1,"a":{"y":1,"x":2}})");
  EXPECT_EQ(type_first([&](JsonWriter& w) { w.object({}); }), R"({"type":"l"})");
  // A parsed reply placed inside a written record is still sorted, and its own "type" survives
  // because only the outer record's "type" is replaced.
  const SharedReply object = test::parsed(R"({"type":"t","b":1,"a":{"type":"kept"}})");
  const auto details = [&](JsonWriter& w) { w.value(object->root()); };
  EXPECT_EQ(type_first([&](JsonWriter& w) { w.object({{"z", one}, {"details", details}}); }),
            R"({"type":"l","z":1,"details":{"a":{"type":"kept"},"b":1,"type":"t"}})");
}

// Json keeps insertion order, including the record's own "type". Ndjson puts the label first and
// drops the own "type". Human returns the given text untouched.
TEST(FixedOrderRecord, DeclaredOrderTypeFirstAndUnwritableValues) {
  OrderedJson fields = OrderedJson::object();
  fields["zeta"] = 1;
  fields["type"] = "own";
  fields["alpha"] = OrderedJson::object();
  fields["alpha"]["z"] = nullptr;
  fields["alpha"]["a"] = true;
  EXPECT_EQ(render_fixed_order_record(OutputMode::Json, "l", fields, "h\n").value(),
            R"({"zeta":1,"type":"own","alpha":{"z":null,"a":true}})"
            "\n");
  EXPECT_EQ(render_fixed_order_record(OutputMode::Ndjson, "l", fields, "h\n").value(),
            R"({"type":"l","zeta":1,"alpha":{"z":null,"a":true}})"
            "\n");
  EXPECT_EQ(render_fixed_order_record(OutputMode::Human, "l", fields, "h\n").value(), "h\n");
  // A lone 0xFF byte is not valid UTF-8, so the machine modes must fail while Human, which never
  // serializes the fields, still succeeds.
  fields["bad"] = "\xFF";
  for (const auto mode : {OutputMode::Json, OutputMode::Ndjson}) {
    const auto record = render_fixed_order_record(mode, "l", fields, "h\n");
    ASSERT_FALSE(record.has_value());
    EXPECT_EQ(record.error().display_text(), "failed to serialize CLI output: invalid UTF-8 in a string value");
    EXPECT_EQ(record.error().exit_code(), 1);
  }
  EXPECT_EQ(render_fixed_order_record(OutputMode::Human, "l", fields, "h\n").value(), "h\n");
}

// The record comes from "data" when that key exists, otherwise from the root. If "data" is present
// but is not an object, no field lines follow the header.
TEST(GenericRenderer, HumanSummary) {
  struct Case {
    const char* title;
    const char* reply;
    const char* expected;
  };
  const Case cases[] = {
      {"Task", R"({"data":{"task":{"id":"t-9","title":"Call back","status":"open"}}})",
       "Task result ready.\nID: t-9\nName: Call back\nStatus: open\n"},
      {"Task", R"({"task":{"id":"t-9","title":"Call back","status":"open"}})",
       "Task result ready.\nID: t-9\nName: Call back\nStatus: open\n"},
      {"Tasks", R"({"data":{"tasks":[{},{}],"total":2}})", "Tasks result ready.\nTasks: 2\n"},
      // Record keys that do not hold an object are passed over.
      {"Event", R"({"data":{"task":"t-9","project":null,"event":{"id":"e1"}}})", "Event result ready.\nID: e1\n"},
      // The first Name/Status key present decides, even when it is no string.
      {"T", R"({"task":{"id":42,"title":null,"display_name":"D","state":"done"}})", "T result ready.\nStatus: done\n"},
      {"T", R"({"task":{"display_name":"D","key":"K","status":7,"state":"s"}})", "T result ready.\nName: D\n"},
      {"T", R"({"task":{"key":"K"}})", "T result ready.\nName: K\n"},
      {"T", R"({"task":{"id":"","title":"  padded  ","status":" s "}})",
       "T result ready.\nID: \nName:   padded  \nStatus:  s \n"},
      {"T", R"({"task":{}})", "T result ready.\n"},
      // The first record key in the fixed order wins, not the first in the reply.
      {"T", R"({"task":{"id":"t"},"project":{"id":"p"}})", "T result ready.\nID: p\n"},
      {"T", R"({"data":null,"task":{"id":"t"}})", "T result ready.\n"},
      {"T", R"({"data":[{"task":{"id":"t"}}]})", "T result ready.\n"},
      {"T", "[1,2]", "T result ready.\n"},
      {"T", R"("string")", "T result ready.\n"},
      {"T", R"({"data":{"source_links":[],"open_loops":[{}]}})", "T result ready.\nSource_links: 0\nOpen_loops: 1\n"},
      {"T", R"({"open_loops":[1],"tasks":"x","projects":[1,2,3],"people":null})",
       "T result ready.\nProjects: 3\nOpen_loops: 1\n"},
      {"P", R"({"data":{"person":{"id":"p1"},"people":[{}]}})", "P result ready.\nID: p1\nPeople: 1\n"},
      {"", "{}", " result ready.\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render(OutputMode::Human, "any.label", c.title, c.reply), c.expected) << c.reply;
}

// A reply as deep as the parser allows renders; one level more is no reply.
TEST(GenericRenderer, DeepNestingRenders) {
  // Each {"a":[ opens two levels, so kMaxJsonDepth/2 repetitions reach exactly the allowed depth.
  std::string text;
  for (std::size_t i = 0; i < kMaxJsonDepth / 2; ++i) text += R"({"a":[)";
  text += "1";
  for (std::size_t i = 0; i < kMaxJsonDepth / 2; ++i) text += "]}";
  EXPECT_EQ(render(OutputMode::Json, "x", "X", text), text + "\n");
  // The expected text drops the final "}" and appends ,"type":"x"}, because "type" sorts after "a"
  // in the outermost object.
  EXPECT_EQ(render(OutputMode::Ndjson, "x", "X", text), text.substr(0, text.size() - 1) + R"(,"type":"x"})" + "\n");
  EXPECT_EQ(render(OutputMode::Human, "x", "X", text), "X result ready.\n");
  // Wrapping the text in one more array goes one level past the limit, and the parse is refused.
  EXPECT_FALSE(Reply::parse("[" + text + "]").has_value());
}

// A reply of about 5 MB renders whole in every mode. How fast, and with how
// much memory, is measured by bench/large_reply.sh on a plain build.
TEST(GenericRenderer, LargeReplyRendersWhole) {
  const std::string big = test_data::large_reply_text();
  // Parsing and writing compactly through the generic JSON path gives the sorted text the Json
  // mode must match byte for byte.
  const std::string sorted = *write_compact(*parse_json_limited(big));
  for (const auto mode : {OutputMode::Json, OutputMode::Ndjson, OutputMode::Human}) {
    const std::string out = render(mode, "tasks.list", "Tasks", big);
    if (mode == OutputMode::Json) {
      EXPECT_EQ(out, sorted + "\n");
    } else if (mode == OutputMode::Ndjson) {
      // Ndjson output is only checked by size here. Human output is checked only for success,
      // inside render.
      EXPECT_GT(out.size(), 5'000'000u);
    }
  }
}

// The Json keys appear in the fixed order binary, package, version; Ndjson puts "type":"version"
// ahead of them.
TEST(Version, FixedOrderInEveryMode) {
  const std::string version(kVersion);
  EXPECT_EQ(render_version(OutputMode::Human).value(), "torv " + version + "\n");
  EXPECT_EQ(render_version(OutputMode::Json).value(),
            R"({"binary":"torv","package":"torvkit","version":")" + version + "\"}\n");
  EXPECT_EQ(render_version(OutputMode::Ndjson).value(),
            R"({"type":"version","binary":"torv","package":"torvkit","version":")" + version + "\"}\n");
}

// The id is the name with '.' and '_' each turned into '-', then the pid, then a nanosecond count.
// For example, "a.b_c.d__e" gives "a-b-c-d--e-<pid>-<ns>", and an empty name leaves a leading "-".
TEST(LocalOperationId, NamePidAndNanoseconds) {
  const std::string pid = std::to_string(getpid());
  struct Case {
    const char* name;
    std::string prefix;
  };
  const Case cases[] = {
      {"auth.login", "auth-login-" + pid + "-"},
      {"capture.file", "capture-file-" + pid + "-"},
      {"a.b_c.d__e", "a-b-c-d--e-" + pid + "-"},
      {"", "-" + pid + "-"},
  };
  for (const Case& c : cases) {
    const std::string id = local_operation_id(c.name);
    ASSERT_TRUE(id.starts_with(c.prefix)) << id;
    const std::string digits = id.substr(c.prefix.size());
    // About nineteen digits of nanoseconds, no leading zero.
    EXPECT_GE(digits.size(), 19u) << id;
    EXPECT_NE(digits.front(), '0') << id;
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << id;
  }
  const std::string first = local_operation_id("auth.logout");
  std::string second = local_operation_id("auth.logout");
  // Two calls can land on the same clock reading, so the test retries up to 1000 times and only
  // requires the id to change eventually.
  for (int i = 0; i < 1000 && second == first; ++i) second = local_operation_id("auth.logout");
  EXPECT_NE(first, second);
}
