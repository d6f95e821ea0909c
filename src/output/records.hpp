#pragma once
// The client's own output records (search, ask, topics) and the item builders
// that turn one element of a reply list into a nested record.
//
// A record reads the reply it describes in place: lists of the reply are
// kept as views and their elements become records only while they are
// written, one at a time. `write` gives a record's written form: keys in the
// declared order of the fields below (sorted at every depth when the writer
// sorts, as for ndjson), absent optional values as null, empty lists as [].
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/reply.hpp"
#include "json/writer.hpp"
#include "output/value_text.hpp"

namespace torv {

struct AskOutput {
  std::uint8_t schema_version = 1;
  std::string question;
  std::string answer;
  ReplyTexts source_ids;
  std::optional<ReplyValue> sources;  // the elements written unchanged
  ReplyTexts report_ids;
  std::optional<std::string> suggested_title;

  void write(JsonWriter& w) const;
};

struct SearchOutputFilters {
  std::vector<std::string> labels;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;

  void write(JsonWriter& w) const;
};

struct SearchResultOutput {
  std::uint64_t rank = 0;
  std::optional<std::string> id;
  std::string node_type;
  std::optional<std::string> title;
  std::optional<std::string> snippet;
  std::optional<double> score;  // written as a float; non-finite as null
  std::optional<double> distance;
  std::optional<ReplyValue> data;  // the hit's "data" member, null when it has none

  void write(JsonWriter& w) const;
};

struct SearchOutput {
  std::uint8_t schema_version = 1;
  std::string query;
  std::uint64_t top_k = 0;
  SearchOutputFilters filters;
  std::optional<ReplyValue> hits;  // the reply's "results" array; each hit a SearchResultOutput

  std::uint64_t result_count() const;
  void write(JsonWriter& w) const;
};

struct TopicWindowOutput {
  std::optional<std::string> since;
  std::optional<std::string> until;

  void write(JsonWriter& w) const;
};

struct TopicPagingOutput {
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
  std::uint64_t total = 0;
  bool has_more = false;

  void write(JsonWriter& w) const;
};

struct TopicItemOutput {
  std::string id;
  std::string node_type;
  std::optional<std::string> title;
  std::string snippet;
  std::optional<std::string> updated_at;  // written "updatedAt"
  std::optional<std::string> created_at;  // written "createdAt"
  ReplyTexts matched_topics;

  void write(JsonWriter& w) const;
};

struct TopicQueryOutput {
  std::uint8_t schema_version = 1;
  std::vector<std::string> topics;
  std::string match;  // "any" or "all"
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
  std::string sort;  // "relevance" or "recent"
  TopicWindowOutput window;
  std::vector<std::string> exclude_node_types;
  std::optional<ReplyValue> items;  // the reply's "items"; each a TopicItemOutput
  TopicPagingOutput paging;

  void write(JsonWriter& w) const;
};

struct TopicActivityRowOutput {
  std::string node_type;
  std::uint64_t count = 0;

  void write(JsonWriter& w) const;
};

struct TopicActivityOutput {
  std::uint8_t schema_version = 1;
  std::vector<std::string> topics;
  std::string match;
  TopicWindowOutput window;
  std::vector<std::string> exclude_node_types;
  std::uint64_t total = 0;
  std::optional<ReplyValue> by_node_type;  // the reply's rows; each a TopicActivityRowOutput

  void write(JsonWriter& w) const;
};

// One hit of a search reply's "results" array, with its 1-based rank.
SearchResultOutput search_result_output(ReplyValue hit, std::uint64_t rank);

// One element of a topics query reply's "items" array.
TopicItemOutput topic_item_output(ReplyValue item);

// One element of a topics activity reply's "by_node_type" array.
TopicActivityRowOutput topic_activity_row_output(ReplyValue row);

// The elements of an optional reply array (none for anything else).
inline ReplyElements elements_of(const std::optional<ReplyValue>& array) {
  return array ? array->elements() : ReplyElements{};
}

}  // namespace torv
