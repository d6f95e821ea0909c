// Value text helpers, item builders and the two JSON forms of output records.
#include <gtest/gtest.h>

#include "json/json.hpp"
#include "json/reply.hpp"
#include "output/records.hpp"
#include "output/render.hpp"
#include "output/value_text.hpp"
#include "support.hpp"

using namespace torv;

namespace {

using test::parsed;
using test::written;
using test::written_ndjson;

// A record's written form: declared order, or the ndjson form with `label`.
template <class Record>
std::string json_of(const Record& record) {
  return written([&record](JsonWriter& w) { record.write(w); });
}
template <class Record>
std::string ndjson_of(std::string_view label, const Record& record) {
  return written_ndjson(label, [&record](JsonWriter& w) { record.write(w); });
}

// The texts a list gives, collected from a reply array.
std::vector<std::string> texts_of(const char* array, TextRule rule) {
  const SharedReply kept = parsed(array);
  std::vector<std::string> texts;
  ReplyTexts(kept->root(), rule).each([&texts](std::string_view text) { texts.emplace_back(text); });
  return texts;
}

}  // namespace

TEST(ScalarString, GivesDisplayTextOrNone) {
  struct Case {
    const char* value;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"true", "true"},
      {"false", "false"},
      {"42", "42"},
      {"-7", "-7"},
      {"1.5", "1.5"},
      {"1.0", "1.0"},
      {"18446744073709551615", "18446744073709551615"},
      {R"("  abc  ")", "abc"},
      {R"("\u00a0x\u3000")", "x"},
      {R"("   ")", std::nullopt},
      {R"("")", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(scalar_string(parsed(c.value)->root()), c.expected) << c.value;
}

TEST(ScalarString, FirstPresentNonEmptyKeyWins) {
  const std::initializer_list<std::string_view> keys = {"answer", "text", "response"};
  EXPECT_EQ(first_scalar_string(parsed(R"({"answer":"  ","text":7})")->root(), keys), "7");
  EXPECT_EQ(first_scalar_string(parsed(R"({"answer":{"x":1}})")->root(), keys), std::nullopt);
  EXPECT_EQ(first_scalar_string(parsed(R"({"answer":null,"response":" r "})")->root(), keys), "r");
  EXPECT_EQ(first_scalar_string(parsed(R"(["answer"])")->root(), keys), std::nullopt);
  EXPECT_EQ(first_scalar_string(parsed(R"("answer")")->root(), keys), std::nullopt);
}

TEST(ReplyTexts, EachRuleGivesItsTextsInOrder) {
  EXPECT_EQ(texts_of(R"(["a", " ", 3, null, true, {"k":1}])", TextRule::Scalar),
            (std::vector<std::string>{"a", "3", "true"}));
  EXPECT_EQ(texts_of(R"(["f1", 2, "", "f3", {"id":"x"}, null, " "])", TextRule::NonEmptyString),
            (std::vector<std::string>{"f1", "f3", " "}));
  EXPECT_EQ(texts_of(R"(["link-a", {"href":"h1"}, {"url":null,"href":"h2"}, {"id":"s9"}, 5,)"
                     R"( "", {"url":"","href":"h3"}, {"href":" h4 ","id":"i"}, {}, [["x"]]])",
                     TextRule::SourceLink),
            (std::vector<std::string>{"link-a", "h1", "s9", " h4 "}));
  for (const TextRule rule : {TextRule::Scalar, TextRule::NonEmptyString, TextRule::SourceLink}) {
    for (const char* odd : {"[]", R"("a")", R"({"url":"u"})", "null"}) EXPECT_TRUE(texts_of(odd, rule).empty()) << odd;
  }
  EXPECT_EQ(source_link_text(parsed(R"({"url":"u","href":"h"})")->root()), "u");
  EXPECT_EQ(source_link_text(parsed(R"({"url":7,"id":"i"})")->root()), std::nullopt);

  const SharedReply list = parsed(R"([" a ", 2, "", "b\"c"])");
  const ReplyTexts scalar(list->root(), TextRule::Scalar);
  EXPECT_FALSE(scalar.empty());
  EXPECT_EQ(scalar.joined(", "), "a, 2, b\"c");
  EXPECT_EQ(written([&](JsonWriter& w) { scalar.write(w); }), R"(["a","2","b\"c"])");
  const SharedReply blanks = parsed(R"([null, ""])");
  const ReplyTexts none(blanks->root(), TextRule::Scalar);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.joined(", "), "");
  EXPECT_TRUE(ReplyTexts().empty());
  EXPECT_EQ(written([](JsonWriter& w) { ReplyTexts().write(w); }), "[]");
}

TEST(NonEmptyMember, OnlyNonEmptyStrings) {
  const SharedReply kept = parsed(R"({"s":" x ","e":"","n":1,"z":null})");
  EXPECT_EQ(non_empty_member(kept->root(), "s"), " x ");
  for (const char* key : {"e", "n", "z", "missing"}) EXPECT_EQ(non_empty_member(kept->root(), key), std::nullopt);
  EXPECT_EQ(non_empty_member(parsed(R"(["s"])")->root(), "s"), std::nullopt);
}

TEST(ScalarString, TitleCaseChangesOnlyALeadingAsciiLetter) {
  EXPECT_EQ(title_case_ascii("tasks"), "Tasks");
  EXPECT_EQ(title_case_ascii("Tasks"), "Tasks");
  EXPECT_EQ(title_case_ascii("9lives"), "9lives");
  EXPECT_EQ(title_case_ascii("source_links"), "Source_links");
  EXPECT_EQ(title_case_ascii("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(title_case_ascii(""), "");
}

TEST(NonNegativeInteger, OnlyIntegersAsParsed) {
  EXPECT_EQ(non_negative_integer(std::nullopt), std::nullopt);
  for (const char* odd : {"3.0", "2.5", "-1", "1e2", "18446744073709551616", R"("3")", "null", "true", "[3]"})
    EXPECT_EQ(non_negative_integer(parsed(odd)->root()), std::nullopt) << odd;
  EXPECT_EQ(non_negative_integer(parsed("3")->root()), 3u);
  EXPECT_EQ(non_negative_integer(parsed("-0")->root()), 0u);
  EXPECT_EQ(non_negative_integer(parsed("18446744073709551615")->root()), 18446744073709551615u);
}

TEST(SearchResultOutput, FallsBackToData) {
  const SharedReply hit = parsed(R"({"node_id":"node-1","data":{"title":"T","text":"body"}})");
  EXPECT_EQ(json_of(search_result_output(hit->root(), 1)),
            R"({"rank":1,"id":"node-1","node_type":"Unknown","title":"T","snippet":"body",)"
            R"("score":null,"distance":null,"data":{"text":"body","title":"T"}})");
}

TEST(SearchResultOutput, CandidateRules) {
  struct Case {
    const char* hit;
    std::optional<std::string> id, node_type, title, snippet;
  };
  const Case cases[] = {
      {R"({"id":"","data":{"id":"d7"}})", "d7", "Unknown", std::nullopt, std::nullopt},
      {R"({"id":12})", "12", "Unknown", std::nullopt, std::nullopt},
      {R"({"id":null,"source_id":" s "})", "s", "Unknown", std::nullopt, std::nullopt},
      {R"({"type":"Task","name":"N","excerpt":"E"})", std::nullopt, "Task", "N", "E"},
      {R"({"node_type":" ","data":{"type":"Doc","name":"DN","excerpt":"DE"}})", std::nullopt, "Doc", "DN", "DE"},
      {R"({"title":"hit","data":{"title":"data"}})", std::nullopt, "Unknown", "hit", std::nullopt},
      {R"({"data":"not an object","id":"x"})", "x", "Unknown", std::nullopt, std::nullopt},
      {R"("just a string")", std::nullopt, "Unknown", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const SharedReply hit = parsed(c.hit);
    const SearchResultOutput out = search_result_output(hit->root(), 4);
    EXPECT_EQ(out.rank, 4u) << c.hit;
    EXPECT_EQ(out.id, c.id) << c.hit;
    EXPECT_EQ(out.node_type, c.node_type) << c.hit;
    EXPECT_EQ(out.title, c.title) << c.hit;
    EXPECT_EQ(out.snippet, c.snippet) << c.hit;
  }
}

TEST(SearchResultOutput, ScoresKeepFloatFormAndDataIsCopiedWhole) {
  const SharedReply hit = parsed(R"({"score":1,"distance":-2,"data":[1,{"b":1,"a":2}]})");
  const std::string text = json_of(search_result_output(hit->root(), 1));
  EXPECT_NE(text.find(R"("score":1.0,"distance":-2.0,"data":[1,{"a":2,"b":1}])"), std::string::npos) << text;

  const auto score_of = [](const char* text) { return search_result_output(parsed(text)->root(), 1).score; };
  EXPECT_EQ(score_of(R"({"score":"0.9","distance":true})"), std::nullopt);
  EXPECT_EQ(score_of(R"({"score":0.25})"), 0.25);
  EXPECT_EQ(score_of(R"({"score":null,"data":{"score":1}})"), std::nullopt);
  for (const char* no_data : {"{}", R"({"data":null})"}) {
    const SharedReply kept = parsed(no_data);
    const std::string written_hit = json_of(search_result_output(kept->root(), 1));
    EXPECT_TRUE(written_hit.ends_with(R"("data":null})")) << written_hit;
  }
}

TEST(TopicItemOutput, EmptyItemAndFallbacks) {
  for (const char* empty : {"{}", "[1]"}) {
    const SharedReply kept = parsed(empty);
    EXPECT_EQ(
        json_of(topic_item_output(kept->root())),
        R"({"id":"","node_type":"Unknown","title":null,"snippet":"","updatedAt":null,"createdAt":null,"matched_topics":[]})")
        << empty;
  }

  const SharedReply kept = parsed(R"({"id":5,"node_type":"Task","title":" T ","snippet":"s","updated_at":"2024-01-02",)"
                                  R"("createdAt":"","created_at":"2024-01-01","matched_topics":["a"," ",2,null]})");
  EXPECT_EQ(json_of(topic_item_output(kept->root())),
            R"({"id":"5","node_type":"Task","title":"T","snippet":"s","updatedAt":"2024-01-02",)"
            R"("createdAt":"2024-01-01","matched_topics":["a","2"]})");
  const SharedReply not_a_list = parsed(R"({"matched_topics":"a"})");
  EXPECT_TRUE(topic_item_output(not_a_list->root()).matched_topics.empty());
}

TEST(TopicActivityRowOutput, CountOnlyFromNonNegativeIntegers) {
  struct Case {
    const char* row;
    const char* node_type;
    std::uint64_t count;
  };
  const Case cases[] = {
      {R"({"node_type":"Task","count":3})", "Task", 3},
      {R"({"node_type":"Task","count":3.0})", "Task", 0},
      {R"({"node_type":"Task","count":2.5})", "Task", 0},
      {R"({"node_type":"Task","count":-1})", "Task", 0},
      {R"({"node_type":"Task","count":"3"})", "Task", 0},
      {R"({"node_type":"Task","count":null})", "Task", 0},
      {R"({"count":18446744073709551615})", "Unknown", 18446744073709551615u},
      {R"({"node_type":"  ","count":1})", "Unknown", 1},
      {R"(7)", "Unknown", 0},
  };
  for (const Case& c : cases) {
    const TopicActivityRowOutput row = topic_activity_row_output(parsed(c.row)->root());
    EXPECT_EQ(row.node_type, c.node_type) << c.row;
    EXPECT_EQ(row.count, c.count) << c.row;
  }
}

// The written form keeps the declared order; the ndjson form sorts every level
// and puts "type" among the keys. Lists are read from the reply as written.
TEST(OutputRecords, WrittenAndValueForms) {
  AskOutput ask;
  ask.question = "what is due";
  EXPECT_EQ(
      json_of(ask),
      R"({"schema_version":1,"question":"what is due","answer":"","source_ids":[],"sources":[],"report_ids":[],"suggested_title":null})");
  EXPECT_EQ(
      ndjson_of("ask.answer", ask),
      R"({"answer":"","question":"what is due","report_ids":[],"schema_version":1,"source_ids":[],"sources":[],"suggested_title":null,"type":"ask.answer"})");

  SearchOutput search;
  search.query = "budget";
  search.top_k = 10;
  EXPECT_EQ(
      json_of(search),
      R"({"schema_version":1,"query":"budget","top_k":10,"filters":{"labels":[],"date_from":null,"date_to":null},"result_count":0,"results":[]})");
  const SharedReply hits = parsed(R"({"results":[{"id":"h","score":1,"data":{"z":1,"a":[{"y":2,"x":3}]}},"second"]})");
  search.hits = hits->root().find("results");
  EXPECT_EQ(search.result_count(), 2u);
  EXPECT_EQ(
      ndjson_of("search.results", search),
      R"({"filters":{"date_from":null,"date_to":null,"labels":[]},"query":"budget","result_count":2,)"
      R"("results":[{"data":{"a":[{"x":3,"y":2}],"z":1},"distance":null,"id":"h","node_type":"Unknown",)"
      R"("rank":1,"score":1.0,"snippet":null,"title":null},{"data":null,"distance":null,"id":null,)"
      R"("node_type":"Unknown","rank":2,"score":null,"snippet":null,"title":null}],"schema_version":1,"top_k":10,)"
      R"("type":"search.results"})");
  // "results" that is no array gives no hits.
  const SharedReply odd = parsed(R"({"results":{"id":"h"}})");
  search.hits = odd->root().find("results");
  EXPECT_EQ(search.result_count(), 0u);
  EXPECT_TRUE(json_of(search).ends_with(R"("result_count":0,"results":[]})"));

  TopicQueryOutput query;
  query.topics = {"a"};
  query.match = "any";
  query.limit = 25;
  query.sort = "relevance";
  query.paging = {25, 0, 0, false};
  EXPECT_EQ(json_of(query),
            R"({"schema_version":1,"topics":["a"],"match":"any","limit":25,"offset":0,"sort":"relevance",)"
            R"("window":{"since":null,"until":null},"exclude_node_types":[],"items":[],)"
            R"("paging":{"limit":25,"offset":0,"total":0,"has_more":false}})");
  const SharedReply items = parsed(R"([{"id":"i"}])");
  query.items = items->root();
  const std::string ndjson = ndjson_of("topics.query", query);
  EXPECT_NE(
      ndjson.find(
          R"("items":[{"createdAt":null,"id":"i","matched_topics":[],"node_type":"Unknown","snippet":"","title":null,"updatedAt":null}])"),
      std::string::npos)
      << ndjson;
  EXPECT_NE(
      ndjson.find(
          R"("paging":{"has_more":false,"limit":25,"offset":0,"total":0},"schema_version":1,"sort":"relevance","topics":["a"],"type":"topics.query","window":{"since":null,"until":null}})"),
      std::string::npos)
      << ndjson;

  TopicActivityOutput activity;
  activity.topics = {"a", "b"};
  activity.match = "all";
  activity.window.since = "2024";
  activity.total = 3;
  const SharedReply rows = parsed(R"([{"node_type":"Task","count":3}])");
  activity.by_node_type = rows->root();
  EXPECT_EQ(json_of(activity),
            R"({"schema_version":1,"topics":["a","b"],"match":"all","window":{"since":"2024","until":null},)"
            R"("exclude_node_types":[],"total":3,"by_node_type":[{"node_type":"Task","count":3}]})");
}

TEST(OutputRecords, RenderedByModeWithTheReplyKept) {
  AskOutput ask;
  ask.question = "q";
  SharedReply reply = parsed(R"({"sources":[{"b":{"d":1,"c":2},"a":0}]})");
  ask.sources = reply->root().find("sources");
  const auto write = [ask](JsonWriter& w) { ask.write(w); };
  const auto lines = [] { return std::vector<std::string>{"Answer:", "- none"}; };
  const auto text = [&](OutputMode mode) {
    const auto out = render_written_value(mode, "ask.answer", reply, write, lines);
    EXPECT_TRUE(out.has_value());
    return out ? test::output_text(*out) : "<error>";
  };
  EXPECT_EQ(text(OutputMode::Human), "Answer:\n- none\n");
  EXPECT_EQ(text(OutputMode::Json), json_of(ask) + "\n");
  EXPECT_EQ(text(OutputMode::Ndjson), ndjson_of("ask.answer", ask) + "\n");

  // The output keeps the reply its value reads after every other holder is gone.
  auto out = render_written_value(OutputMode::Json, "ask.answer", std::move(reply), write, lines);
  ask = AskOutput{};
  ASSERT_TRUE(out.has_value());
  const std::string written = test::output_text(*out);
  EXPECT_NE(written.find(R"("sources":[{"a":0,"b":{"c":2,"d":1}}])"), std::string::npos) << written;
}

TEST(OutputRecords, AbsentAndNonFiniteFloatsAreNullAndSourcesStaySorted) {
  SearchResultOutput hit;
  hit.node_type = "Unknown";
  hit.score = std::numeric_limits<double>::quiet_NaN();
  hit.distance = std::numeric_limits<double>::infinity();
  EXPECT_NE(json_of(hit).find(R"("score":null,"distance":null)"), std::string::npos);

  AskOutput ask;
  const SharedReply sources = parsed(R"([{"b":{"d":1,"c":2},"a":0}])");
  ask.sources = sources->root();
  ask.suggested_title = "T";
  EXPECT_NE(json_of(ask).find(R"("sources":[{"a":0,"b":{"c":2,"d":1}}],"report_ids":[],"suggested_title":"T")"),
            std::string::npos);
}
