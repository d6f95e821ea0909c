#include "output/records.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "output/value_text.hpp"

namespace torv {
namespace {

OrderedJson optional_text(const std::optional<std::string>& text) {
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

OrderedJson optional_float(const std::optional<double>& number) {
  return number && std::isfinite(*number) ? OrderedJson(*number) : OrderedJson(nullptr);
}

OrderedJson text_list(const std::vector<std::string>& texts) {
  OrderedJson array = OrderedJson::array();
  for (const std::string& text : texts) array.push_back(text);
  return array;
}

template <class Record>
OrderedJson record_list(const std::vector<Record>& records) {
  OrderedJson array = OrderedJson::array();
  for (const Record& record : records) array.push_back(record.to_json());
  return array;
}

// Where a search candidate is looked up: in the hit, or in its "data" member.
enum class In { Hit, Data };
struct Candidate {
  In in;
  std::string_view key;
};

std::optional<std::string> first_candidate_text(ReplyValue hit, std::optional<ReplyValue> data,
                                                std::initializer_list<Candidate> candidates) {
  for (const Candidate& candidate : candidates) {
    std::optional<ReplyValue> member;
    if (candidate.in == In::Hit) member = hit.find(candidate.key);
    else if (data) member = data->find(candidate.key);
    if (!member) continue;
    if (auto text = scalar_string(*member)) return text;
  }
  return std::nullopt;
}

std::optional<double> number_member(ReplyValue value, std::string_view key) {
  const std::optional<ReplyValue> member = value.find(key);
  if (!member || !member->is_number()) return std::nullopt;
  return member->as_double();
}

}  // namespace

OrderedJson AskOutput::to_json() const {
  OrderedJson out = OrderedJson::object();
  out["schema_version"] = schema_version;
  out["question"] = question;
  out["answer"] = answer;
  out["source_ids"] = text_list(source_ids);
  OrderedJson source_values = OrderedJson::array();
  for (const Json& source : sources) source_values.push_back(OrderedJson(source));
  out["sources"] = std::move(source_values);
  out["report_ids"] = text_list(report_ids);
  out["suggested_title"] = optional_text(suggested_title);
  return out;
}

OrderedJson SearchOutputFilters::to_json() const {
  OrderedJson out = OrderedJson::object();
  out["labels"] = text_list(labels);
  out["date_from"] = optional_text(date_from);
  out["date_to"] = optional_text(date_to);
  return out;
}

OrderedJson SearchResultOutput::to_json() const {
  OrderedJson out = OrderedJson::object();
  out["rank"] = rank;
  out["id"] = optional_text(id);
  out["node_type"] = node_type;
  out["title"] = optional_text(title);
  out["snippet"] = optional_text(snippet);
  out["score"] = optional_float(score);
  out["distance"] = optional_float(distance);
  out["data"] = OrderedJson(data);  // a generic value: its keys stay sorted
  return out;
}

OrderedJson SearchOutput::to_json() const {
  OrderedJson out = OrderedJson::object();
  out["schema_version"] = schema_version;
  out["query"] = query;
  out["top_k"] = top_k;
  out["filters"] = filters.to_json();
  out["result_count"] = result_count;
  out["results"] = record_list(results);
  return out;
}

OrderedJson TopicWindowOutput::to_json() const {
  OrderedJson out = OrderedJson::object();
  out["since"] = optional_text(since);
  out["until"] = optional_text(until);
  return out;
}

OrderedJson TopicPagingOutput::to_json() const {
  OrderedJson out = OrderedJson::object();
  out["limit"] = limit;
  out["offset"] = offset;
  out["total"] = total;
  out["has_more"] = has_more;
  return out;
}

OrderedJson TopicItemOutput::to_json() const {
  OrderedJson out = OrderedJson::object();
  out["id"] = id;
  out["node_type"] = node_type;
  out["title"] = optional_text(title);
  out["snippet"] = snippet;
  out["updatedAt"] = optional_text(updated_at);
  out["createdAt"] = optional_text(created_at);
  out["matched_topics"] = text_list(matched_topics);
  return out;
}

OrderedJson TopicQueryOutput::to_json() const {
  OrderedJson out = OrderedJson::object();
  out["schema_version"] = schema_version;
  out["topics"] = text_list(topics);
  out["match"] = match;
  out["limit"] = limit;
  out["offset"] = offset;
  out["sort"] = sort;
  out["window"] = window.to_json();
  out["exclude_node_types"] = text_list(exclude_node_types);
  out["items"] = record_list(items);
  out["paging"] = paging.to_json();
  return out;
}

OrderedJson TopicActivityRowOutput::to_json() const {
  OrderedJson out = OrderedJson::object();
  out["node_type"] = node_type;
  out["count"] = count;
  return out;
}

OrderedJson TopicActivityOutput::to_json() const {
  OrderedJson out = OrderedJson::object();
  out["schema_version"] = schema_version;
  out["topics"] = text_list(topics);
  out["match"] = match;
  out["window"] = window.to_json();
  out["exclude_node_types"] = text_list(exclude_node_types);
  out["total"] = total;
  out["by_node_type"] = record_list(by_node_type);
  return out;
}

SearchResultOutput search_result_output(ReplyValue hit, std::uint64_t rank) {
  const std::optional<ReplyValue> data = hit.find("data");
  SearchResultOutput out;
  out.rank = rank;
  out.id = first_candidate_text(hit, data,
                                {{In::Hit, "id"},
                                 {In::Hit, "node_id"},
                                 {In::Hit, "source_id"},
                                 {In::Data, "id"},
                                 {In::Data, "node_id"},
                                 {In::Data, "source_id"}});
  out.node_type =
      first_candidate_text(hit, data,
                           {{In::Hit, "node_type"}, {In::Hit, "type"}, {In::Data, "node_type"}, {In::Data, "type"}})
          .value_or("Unknown");
  out.title =
      first_candidate_text(hit, data, {{In::Hit, "title"}, {In::Hit, "name"}, {In::Data, "title"}, {In::Data, "name"}});
  out.snippet = first_candidate_text(
      hit, data,
      {{In::Hit, "snippet"}, {In::Hit, "excerpt"}, {In::Data, "snippet"}, {In::Data, "excerpt"}, {In::Data, "text"}});
  out.score = number_member(hit, "score");
  out.distance = number_member(hit, "distance");
  out.data = data ? data->to_json() : Json(nullptr);
  return out;
}

TopicItemOutput topic_item_output(ReplyValue item) {
  TopicItemOutput out;
  out.id = first_scalar_string(item, {"id"}).value_or("");
  out.node_type = first_scalar_string(item, {"node_type"}).value_or("Unknown");
  out.title = first_scalar_string(item, {"title"});
  out.snippet = first_scalar_string(item, {"snippet"}).value_or("");
  out.updated_at = first_scalar_string(item, {"updatedAt", "updated_at"});
  out.created_at = first_scalar_string(item, {"createdAt", "created_at"});
  out.matched_topics = collect_scalar_strings(item.find("matched_topics"));
  return out;
}

TopicActivityRowOutput topic_activity_row_output(ReplyValue row) {
  TopicActivityRowOutput out;
  out.node_type = first_scalar_string(row, {"node_type"}).value_or("Unknown");
  out.count = non_negative_integer(row.find("count")).value_or(0);
  return out;
}

}  // namespace torv
