// Value text helpers, item builders and the two JSON forms of output records.
#include <gtest/gtest.h>

#include "json/json.hpp"
#include "json/reply.hpp"
#include "output/records.hpp"
#include "output/render.hpp"
#include "output/value_text.hpp"

using namespace torv;

namespace {

Json reply(const char* text) { return Json::parse(text); }
// The same text as a parsed reply, for the builders that read replies in place.
Reply parsed(const char* text) { return *Reply::parse(text); }

std::string written(const OrderedJson& record) { return write_compact(record).value(); }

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
  for (const Case& c : cases) EXPECT_EQ(scalar_string(reply(c.value)), c.expected) << c.value;
}

TEST(ScalarString, FirstPresentNonEmptyKeyWins) {
  const std::initializer_list<std::string_view> keys = {"answer", "text", "response"};
  EXPECT_EQ(first_scalar_string(reply(R"({"answer":"  ","text":7})"), keys), "7");
  EXPECT_EQ(first_scalar_string(reply(R"({"answer":{"x":1}})"), keys), std::nullopt);
  EXPECT_EQ(first_scalar_string(reply(R"({"answer":null,"response":" r "})"), keys), "r");
  EXPECT_EQ(first_scalar_string(reply(R"(["answer"])"), keys), std::nullopt);
  EXPECT_EQ(first_scalar_string(reply(R"("answer")"), keys), std::nullopt);
}

TEST(ScalarString, CollectsTextsInOrder) {
  EXPECT_EQ(collect_scalar_strings(reply(R"(["a", " ", 3, null, true, {"k":1}])")),
            (std::vector<std::string>{"a", "3", "true"}));
  EXPECT_TRUE(collect_scalar_strings(reply("[]")).empty());
  EXPECT_TRUE(collect_scalar_strings(reply(R"("a")")).empty());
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
  EXPECT_EQ(non_negative_integer(nullptr), std::nullopt);
  for (const char* odd : {"3.0", "2.5", "-1", R"("3")", "null", "true", "[3]"}) {
    const Json value = reply(odd);
    EXPECT_EQ(non_negative_integer(&value), std::nullopt) << odd;
  }
  const Json three = reply("3");
  EXPECT_EQ(non_negative_integer(&three), 3u);
  const Json built = 3;  // signed when built in code
  EXPECT_EQ(non_negative_integer(&built), 3u);
}

TEST(SearchResultOutput, FallsBackToData) {
  const SearchResultOutput out =
      search_result_output(parsed(R"({"node_id":"node-1","data":{"title":"T","text":"body"}})").root(), 1);
  EXPECT_EQ(written(out.to_json()), R"({"rank":1,"id":"node-1","node_type":"Unknown","title":"T","snippet":"body",)"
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
    const SearchResultOutput out = search_result_output(parsed(c.hit).root(), 4);
    EXPECT_EQ(out.rank, 4u) << c.hit;
    EXPECT_EQ(out.id, c.id) << c.hit;
    EXPECT_EQ(out.node_type, c.node_type) << c.hit;
    EXPECT_EQ(out.title, c.title) << c.hit;
    EXPECT_EQ(out.snippet, c.snippet) << c.hit;
  }
}

TEST(SearchResultOutput, ScoresKeepFloatFormAndDataIsCopiedWhole) {
  const SearchResultOutput out =
      search_result_output(parsed(R"({"score":1,"distance":-2,"data":[1,{"b":1,"a":2}]})").root(), 1);
  const std::string text = written(out.to_json());
  EXPECT_NE(text.find(R"("score":1.0,"distance":-2.0,"data":[1,{"a":2,"b":1}])"), std::string::npos) << text;

  EXPECT_EQ(search_result_output(parsed(R"({"score":"0.9","distance":true})").root(), 1).score, std::nullopt);
  EXPECT_EQ(search_result_output(parsed(R"({"score":0.25})").root(), 1).score, 0.25);
  EXPECT_EQ(search_result_output(parsed(R"({"score":null,"data":{"score":1}})").root(), 1).score, std::nullopt);
  EXPECT_TRUE(search_result_output(parsed("{}").root(), 1).data.is_null());
  EXPECT_TRUE(search_result_output(parsed(R"({"data":null})").root(), 1).data.is_null());
}

TEST(TopicItemOutput, EmptyItemAndFallbacks) {
  EXPECT_EQ(
      written(topic_item_output(parsed("{}").root()).to_json()),
      R"({"id":"","node_type":"Unknown","title":null,"snippet":"","updatedAt":null,"createdAt":null,"matched_topics":[]})");
  EXPECT_EQ(
      written(topic_item_output(parsed("[1]").root()).to_json()),
      R"({"id":"","node_type":"Unknown","title":null,"snippet":"","updatedAt":null,"createdAt":null,"matched_topics":[]})");

  const TopicItemOutput item =
      topic_item_output(parsed(R"({"id":5,"node_type":"Task","title":" T ","snippet":"s","updated_at":"2024-01-02",)"
                               R"("createdAt":"","created_at":"2024-01-01","matched_topics":["a"," ",2,null]})")
                            .root());
  EXPECT_EQ(written(item.to_json()),
            R"({"id":"5","node_type":"Task","title":"T","snippet":"s","updatedAt":"2024-01-02",)"
            R"("createdAt":"2024-01-01","matched_topics":["a","2"]})");
  EXPECT_TRUE(topic_item_output(parsed(R"({"matched_topics":"a"})").root()).matched_topics.empty());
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
    const TopicActivityRowOutput row = topic_activity_row_output(parsed(c.row).root());
    EXPECT_EQ(row.node_type, c.node_type) << c.row;
    EXPECT_EQ(row.count, c.count) << c.row;
  }
}

// The written form keeps the declared order; the ndjson form sorts every level
// and puts "type" among the keys.
TEST(OutputRecords, WrittenAndValueForms) {
  AskOutput ask;
  ask.question = "what is due";
  EXPECT_EQ(
      *render_output_record(OutputMode::Json, "ask.answer", ask.to_json(), {}),
      R"({"schema_version":1,"question":"what is due","answer":"","source_ids":[],"sources":[],"report_ids":[],"suggested_title":null})"
      "\n");
  EXPECT_EQ(
      *render_output_record(OutputMode::Ndjson, "ask.answer", ask.to_json(), {}),
      R"({"answer":"","question":"what is due","report_ids":[],"schema_version":1,"source_ids":[],"sources":[],"suggested_title":null,"type":"ask.answer"})"
      "\n");

  SearchOutput search;
  search.query = "budget";
  search.top_k = 10;
  EXPECT_EQ(
      *render_output_record(OutputMode::Json, "search.results", search.to_json(), {}),
      R"({"schema_version":1,"query":"budget","top_k":10,"filters":{"labels":[],"date_from":null,"date_to":null},"result_count":0,"results":[]})"
      "\n");
  search.results.push_back(
      search_result_output(parsed(R"({"id":"h","score":1,"data":{"z":1,"a":[{"y":2,"x":3}]}})").root(), 1));
  search.result_count = 1;
  EXPECT_EQ(
      *render_output_record(OutputMode::Ndjson, "search.results", search.to_json(), {}),
      R"({"filters":{"date_from":null,"date_to":null,"labels":[]},"query":"budget","result_count":1,)"
      R"("results":[{"data":{"a":[{"x":3,"y":2}],"z":1},"distance":null,"id":"h","node_type":"Unknown",)"
      R"("rank":1,"score":1.0,"snippet":null,"title":null}],"schema_version":1,"top_k":10,"type":"search.results"})"
      "\n");

  TopicQueryOutput query;
  query.topics = {"a"};
  query.match = "any";
  query.limit = 25;
  query.sort = "relevance";
  query.paging = {25, 0, 0, false};
  EXPECT_EQ(*render_output_record(OutputMode::Json, "topics.query", query.to_json(), {}),
            R"({"schema_version":1,"topics":["a"],"match":"any","limit":25,"offset":0,"sort":"relevance",)"
            R"("window":{"since":null,"until":null},"exclude_node_types":[],"items":[],)"
            R"("paging":{"limit":25,"offset":0,"total":0,"has_more":false}})"
            "\n");
  query.items.push_back(topic_item_output(parsed(R"({"id":"i"})").root()));
  const std::string ndjson = *render_output_record(OutputMode::Ndjson, "topics.query", query.to_json(), {});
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
  activity.by_node_type.push_back(topic_activity_row_output(parsed(R"({"node_type":"Task","count":3})").root()));
  EXPECT_EQ(*render_output_record(OutputMode::Json, "topics.activity", activity.to_json(), {}),
            R"({"schema_version":1,"topics":["a","b"],"match":"all","window":{"since":"2024","until":null},)"
            R"("exclude_node_types":[],"total":3,"by_node_type":[{"node_type":"Task","count":3}]})"
            "\n");
  EXPECT_EQ(*render_output_record(OutputMode::Human, "topics.activity", activity.to_json(),
                                  {"Topic activity total: 3", "- Task: 3"}),
            "Topic activity total: 3\n- Task: 3\n");
}

TEST(OutputRecords, AbsentAndNonFiniteFloatsAreNullAndSourcesStaySorted) {
  SearchResultOutput hit;
  hit.node_type = "Unknown";
  hit.score = std::numeric_limits<double>::quiet_NaN();
  hit.distance = std::numeric_limits<double>::infinity();
  EXPECT_NE(written(hit.to_json()).find(R"("score":null,"distance":null)"), std::string::npos);

  AskOutput ask;
  ask.sources.push_back(reply(R"({"b":{"d":1,"c":2},"a":0})"));
  ask.suggested_title = "T";
  EXPECT_NE(
      written(ask.to_json()).find(R"("sources":[{"a":0,"b":{"c":2,"d":1}}],"report_ids":[],"suggested_title":"T")"),
      std::string::npos);
}

TEST(OutputRecords, InvalidUtf8InARecordIsASerialisationError) {
  AskOutput ask;
  ask.answer = "bad \xFF";
  for (const OutputMode mode : {OutputMode::Json, OutputMode::Ndjson}) {
    const auto text = render_output_record(mode, "ask.answer", ask.to_json(), {});
    ASSERT_FALSE(text.has_value());
    EXPECT_TRUE(text.error().is_serialization());
    EXPECT_EQ(text.error().exit_code(), 1);
  }
}
