#pragma once
// The client's own output records (search, ask, topics) and the item builders
// that turn one element of a reply list into a nested record.
//
// `to_json()` gives a record's written form: keys in the declared order of the
// fields below, absent optional values as null, empty lists as []. Its value
// form (ndjson) is `Json(record.to_json())`, which sorts the keys at every
// depth; `render_output_record` does both.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "json/reply.hpp"

namespace torv {

struct AskOutput {
  std::uint8_t schema_version = 1;
  std::string question;
  std::string answer;
  std::vector<std::string> source_ids;
  std::vector<Json> sources;  // copied unchanged from the reply
  std::vector<std::string> report_ids;
  std::optional<std::string> suggested_title;

  OrderedJson to_json() const;
};

struct SearchOutputFilters {
  std::vector<std::string> labels;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;

  OrderedJson to_json() const;
};

struct SearchResultOutput {
  std::uint64_t rank = 0;
  std::optional<std::string> id;
  std::string node_type;
  std::optional<std::string> title;
  std::optional<std::string> snippet;
  std::optional<double> score;  // written as a float; non-finite as null
  std::optional<double> distance;
  Json data;  // the hit's "data" member, null when it has none

  OrderedJson to_json() const;
};

struct SearchOutput {
  std::uint8_t schema_version = 1;
  std::string query;
  std::uint64_t top_k = 0;
  SearchOutputFilters filters;
  std::uint64_t result_count = 0;
  std::vector<SearchResultOutput> results;

  OrderedJson to_json() const;
};

struct TopicWindowOutput {
  std::optional<std::string> since;
  std::optional<std::string> until;

  OrderedJson to_json() const;
};

struct TopicPagingOutput {
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
  std::uint64_t total = 0;
  bool has_more = false;

  OrderedJson to_json() const;
};

struct TopicItemOutput {
  std::string id;
  std::string node_type;
  std::optional<std::string> title;
  std::string snippet;
  std::optional<std::string> updated_at;  // written "updatedAt"
  std::optional<std::string> created_at;  // written "createdAt"
  std::vector<std::string> matched_topics;

  OrderedJson to_json() const;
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
  std::vector<TopicItemOutput> items;
  TopicPagingOutput paging;

  OrderedJson to_json() const;
};

struct TopicActivityRowOutput {
  std::string node_type;
  std::uint64_t count = 0;

  OrderedJson to_json() const;
};

struct TopicActivityOutput {
  std::uint8_t schema_version = 1;
  std::vector<std::string> topics;
  std::string match;
  TopicWindowOutput window;
  std::vector<std::string> exclude_node_types;
  std::uint64_t total = 0;
  std::vector<TopicActivityRowOutput> by_node_type;

  OrderedJson to_json() const;
};

// One hit of a search reply's "results" array, with its 1-based rank.
SearchResultOutput search_result_output(ReplyValue hit, std::uint64_t rank);

// One element of a topics query reply's "items" array.
TopicItemOutput topic_item_output(ReplyValue item);

// One element of a topics activity reply's "by_node_type" array.
TopicActivityRowOutput topic_activity_row_output(ReplyValue row);

}  // namespace torv
