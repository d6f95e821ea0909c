/*
 * Checks the helpers that turn parsed argument values into request JSON. They join and trim words,
 * split comma lists and drop repeats, normalise and dedupe tags, and parse TYPE:ID references into
 * type and id objects. They insert optional strings, tags and agent fields only when non-blank.
 * They build the task override object, where an empty result means no object at all.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/payload.hpp"

using namespace torv;
using Texts = std::vector<std::string>;

// Words are joined with one space each and the result is trimmed at both ends. Inner runs of
// spaces stay, and an empty word still adds its separator, so a, "", b gives "a  b". The last word
// in the third case is trimmed away whole.
TEST(Payload, JoinedWords) {
  EXPECT_EQ(joined_words({"", ""}), "");
  EXPECT_EQ(joined_words({}), "");
  EXPECT_EQ(joined_words({" what", "is  due ", "\xE3\x80\x80"}), "what is  due");
  EXPECT_EQ(joined_words({"a", "", "b"}), "a  b");
}

// Each value is split on commas, and the pieces are trimmed. Empty or white-space-only pieces are
// dropped, and repeats are dropped keeping the first. Matching is case sensitive, so Open and open
// both stay.
TEST(Payload, CollectRepeatedValues) {
  struct Case {
    Texts in, out;
  };
  const Case cases[] = {
      {{"a, b", "b,,c", " a "}, {"a", "b", "c"}},
      {{"Open", "open"}, {"Open", "open"}},
      {{",", " , \xC2\xA0"}, {}},
      {{"x y, x"}, {"x y", "x"}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(collect_repeated_values(c.in), c.out);
}

// All leading hashes go, then the rest is trimmed, so "# #x" keeps "#x". Tags are deduped without
// regard to case, keeping the first spelling. The last two cases fix which UTF-8 spellings count
// as the same tag and which stay apart.
TEST(Payload, NormalizeTags) {
  struct Case {
    Texts in, out;
  };
  const Case cases[] = {
      {{"#Work, work", "##Home ,# home"}, {"Work", "Home"}},
      {{"#"}, {}},
      {{" # "}, {}},
      {{"#a#b"}, {"a#b"}},
      {{"# #x"}, {"#x"}},  // only the hashes at the start go, once
      {{"\xC3\x89T\xC3\x89,\xC3\xA9t\xC3\xA9"}, {"\xC3\x89T\xC3\x89"}},
      {{"Stra\xC3\x9F"
        "e",
        "STRASSE"},
       {"Stra\xC3\x9F"
        "e",
        "STRASSE"}},
      {{"\xC4\xB0stanbul", "i\xCC\x87stanbul", "istanbul"}, {"\xC4\xB0stanbul", "istanbul"}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_tags(c.in), c.out);
}

// The result is the trimmed text, or nullopt when the value is absent or blank.
TEST(Payload, NonEmptyString) {
  EXPECT_EQ(non_empty_string(std::nullopt), std::nullopt);
  EXPECT_EQ(non_empty_string(std::string(" \t")), std::nullopt);
  EXPECT_EQ(non_empty_string(std::string(" a b ")), "a b");
}

// The split happens at the first colon, so "a:b:c" has the id "b:c". Both parts are trimmed and
// must be non-empty. No colon gives the form message, and an empty side gives the other one.
// Errors exit with code 2 and carry no status. --target keeps the same rules with its own name in
// the messages.
TEST(Payload, ReferenceArguments) {
  const char* actor_form = "--actor must use TYPE:ID, for example --actor agent:tobble.";
  const char* actor_empty = "--actor must include a non-empty type and id.";
  struct Case {
    const char* in;
    const char* type;
    const char* id;
    const char* error;
  };
  const Case cases[] = {
      {"agent", nullptr, nullptr, actor_form},   {"", nullptr, nullptr, actor_form},
      {"agent:", nullptr, nullptr, actor_empty}, {":x", nullptr, nullptr, actor_empty},
      {" : ", nullptr, nullptr, actor_empty},    {"a:b:c", "a", "b:c", nullptr},
      {" agent : x ", "agent", "x", nullptr},
  };
  for (const auto& c : cases) {
    auto actor = parse_actor_arg(c.in);
    if (c.error) {
      ASSERT_FALSE(actor.has_value()) << c.in;
      EXPECT_EQ(actor.error().message(), c.error);
      EXPECT_EQ(actor.error().exit_code(), 2);
      EXPECT_FALSE(actor.error().status().has_value());
    } else {
      ASSERT_TRUE(actor.has_value()) << c.in;
      EXPECT_EQ(*actor, (Json{{"type", c.type}, {"id", c.id}}));
    }
  }
  EXPECT_EQ(parse_target_arg("project").error().message(),
            "--target must use TYPE:ID, for example --target project:velmora_dev.");
  EXPECT_EQ(parse_target_arg("project: ").error().message(), "--target must include a non-empty type and id.");
  EXPECT_EQ(*parse_target_arg("project:p1"), (Json{{"type", "project"}, {"id", "p1"}}));
}

// A blank value is skipped and leaves any existing key as it was. A non-blank value is trimmed and
// overwrites the key. Empty tags add nothing, while other tags replace whatever the key held and
// keep their given order.
TEST(Payload, InsertOptionalStringAndTags) {
  Json body = {{"title", "old"}};
  insert_optional_string(body, "title", std::string("  "));
  insert_optional_string(body, "note", std::nullopt);
  insert_optional_string(body, "blank", std::string(" "));
  EXPECT_EQ(body, (Json{{"title", "old"}}));
  insert_optional_string(body, "title", std::string(" new "));
  EXPECT_EQ(body["title"], "new");

  insert_tags(body, {});
  EXPECT_FALSE(body.contains("tags"));
  body["tags"] = "replaced";
  insert_tags(body, {"b", "a"});
  EXPECT_EQ(body["tags"], (Json{"b", "a"}));
}

// The three values are the actor, the idempotency key and the preference snapshot id. Each is
// inserted only when non-blank, the key trimmed and the actor parsed as TYPE:ID. A malformed actor
// makes the whole call fail with the actor's message.
TEST(Payload, AgentWriteFields) {
  Json body = Json::object();
  ASSERT_TRUE(insert_agent_write_fields(body, {std::string("   "), std::string(" key "), std::nullopt}).has_value());
  EXPECT_EQ(body, (Json{{"idempotency_key", "key"}}));

  ASSERT_TRUE(insert_agent_write_fields(body, {std::string(" agent:tobble "), std::nullopt, std::string("s")}));
  EXPECT_EQ(body["actor"], (Json{{"type", "agent"}, {"id", "tobble"}}));
  EXPECT_EQ(body["preference_snapshot_id"], "s");

  Json untouched = Json::object();
  auto failed = insert_agent_write_fields(untouched, {std::string("agent"), std::string("k"), std::nullopt});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "--actor must use TYPE:ID, for example --actor agent:tobble.");
}

// When every field is blank after trimming and tag normalisation, the result is nullopt rather
// than an empty object. task_id is added only when the second argument is true, and when it is
// excluded an id alone still gives nullopt.
TEST(Payload, TaskAssertionOverrides) {
  TaskAssertionTaskOverridesArgs none;
  none.title = " ";
  none.tags = {"#", " , "};
  EXPECT_EQ(task_assertion_overrides_payload(none, true), std::nullopt);

  TaskAssertionTaskOverridesArgs tags_only;
  tags_only.tags = {"#Urgent,urgent"};
  EXPECT_EQ(task_assertion_overrides_payload(tags_only, false), (Json{{"tags", {"Urgent"}}}));

  TaskAssertionTaskOverridesArgs full;
  full.task_id = " t1 ";
  full.title = "T";
  full.description = "D";
  full.status = "open";
  full.priority = "high";
  full.project_id = "p";
  full.due_at = "2026-01-01";
  full.start_at = "2025-12-01";
  full.timezone = "UTC";
  full.recurrence = "weekly";
  full.assignee_user_id = "u";
  full.visibility = "private";
  full.stale_at = "2026-02-01";
  const Json expected_without_id = {
      {"title", "T"},           {"description", "D"},      {"status", "open"},         {"priority", "high"},
      {"project_id", "p"},      {"due_at", "2026-01-01"},  {"start_at", "2025-12-01"}, {"timezone", "UTC"},
      {"recurrence", "weekly"}, {"assignee_user_id", "u"}, {"visibility", "private"},  {"stale_at", "2026-02-01"}};
  EXPECT_EQ(task_assertion_overrides_payload(full, false), expected_without_id);
  Json expected_with_id = expected_without_id;
  expected_with_id["task_id"] = "t1";
  EXPECT_EQ(task_assertion_overrides_payload(full, true), expected_with_id);

  TaskAssertionTaskOverridesArgs id_only;
  id_only.task_id = "t1";
  EXPECT_EQ(task_assertion_overrides_payload(id_only, false), std::nullopt);
}
