/*
 * Writes the client's search, ask and topic records and builds per-element records from reply
 * views. Each write hands JsonWriter::object its keys in a fixed order with one writer per key;
 * lists are walked with elements_of, and each element becomes a record only inside the array
 * callback, so no vector of records is built. The builders take each field from an ordered list of
 * candidate keys, with defaults such as "Unknown" or "" where a field is not optional.
 */
#include "output/records.hpp"

#include <string_view>
#include <utility>

#include "output/value_text.hpp"

namespace torv {
namespace {

// Absent numbers are written as null, keeping the key present.
void optional_float(JsonWriter& w, const std::optional<double>& number) {
  if (number) w.number(*number);
  else w.null();
}

// Where a search candidate is looked up: in the hit, or in its "data" member.
enum class In { Hit, Data };
// One key and where to look it up; in a list, order is preference.
struct Candidate {
  In in;
  std::string_view key;
};

// Data candidates are skipped when the hit has no "data"; a member for which scalar_string gives
// no text is passed over and the search goes on.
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

// Only a JSON number counts: a "score" given as a string becomes null.
std::optional<double> number_member(ReplyValue value, std::string_view key) {
  const std::optional<ReplyValue> member = value.find(key);
  if (!member || !member->is_number()) return std::nullopt;
  return member->as_double();
}

}  // namespace

void AskOutput::write(JsonWriter& w) const {
  // schema_version is widened so the unsigned 64-bit overload writes it as a number.
  w.object({
      {"schema_version", [&](JsonWriter& w) { w.number(std::uint64_t{schema_version}); }},
      {"question", [&](JsonWriter& w) { w.string(question); }},
      {"answer", [&](JsonWriter& w) { w.string(answer); }},
      {"source_ids", [&](JsonWriter& w) { source_ids.write(w); }},
      {"sources",
       [&](JsonWriter& w) {
         // Each source is written as it came; an absent "sources" gives [].
         w.array(elements_of(sources), [](JsonWriter& w, ReplyValue source) { w.value(source); });
       }},
      {"report_ids", [&](JsonWriter& w) { report_ids.write(w); }},
      {"suggested_title", [&](JsonWriter& w) { w.optional_string(suggested_title); }},
  });
}

// Missing dates are written as null and no labels as [], so the filters object always has its
// three keys.
void SearchOutputFilters::write(JsonWriter& w) const {
  w.object({
      {"labels", [&](JsonWriter& w) { w.string_array(labels); }},
      {"date_from", [&](JsonWriter& w) { w.optional_string(date_from); }},
      {"date_to", [&](JsonWriter& w) { w.optional_string(date_to); }},
  });
}

void SearchResultOutput::write(JsonWriter& w) const {
  w.object({
      {"rank", [&](JsonWriter& w) { w.number(rank); }},
      {"id", [&](JsonWriter& w) { w.optional_string(id); }},
      {"node_type", [&](JsonWriter& w) { w.string(node_type); }},
      {"title", [&](JsonWriter& w) { w.optional_string(title); }},
      {"snippet", [&](JsonWriter& w) { w.optional_string(snippet); }},
      {"score", [&](JsonWriter& w) { optional_float(w, score); }},
      {"distance", [&](JsonWriter& w) { optional_float(w, distance); }},
      {"data",
       [&](JsonWriter& w) {
         if (data) w.value(*data);
         else w.null();
       }},
  });
}

// Counts the array's elements as the reply holds them; 0 when "results" is absent or not an array.
std::uint64_t SearchOutput::result_count() const { return hits && hits->is_array() ? hits->raw_size() : 0; }

void SearchOutput::write(JsonWriter& w) const {
  w.object({
      {"schema_version", [&](JsonWriter& w) { w.number(std::uint64_t{schema_version}); }},
      {"query", [&](JsonWriter& w) { w.string(query); }},
      {"top_k", [&](JsonWriter& w) { w.number(top_k); }},
      {"filters", [&](JsonWriter& w) { filters.write(w); }},
      {"result_count", [&](JsonWriter& w) { w.number(result_count()); }},
      {"results",
       [&](JsonWriter& w) {
         // The counter lives outside the callback and is pre-incremented, so three hits get ranks
         // 1, 2 and 3.
         std::uint64_t rank = 0;
         w.array(elements_of(hits),
                 [&rank](JsonWriter& w, ReplyValue hit) { search_result_output(hit, ++rank).write(w); });
       }},
  });
}

void TopicWindowOutput::write(JsonWriter& w) const {
  w.object({
      {"since", [&](JsonWriter& w) { w.optional_string(since); }},
      {"until", [&](JsonWriter& w) { w.optional_string(until); }},
  });
}

void TopicPagingOutput::write(JsonWriter& w) const {
  w.object({
      {"limit", [&](JsonWriter& w) { w.number(limit); }},
      {"offset", [&](JsonWriter& w) { w.number(offset); }},
      {"total", [&](JsonWriter& w) { w.number(total); }},
      {"has_more", [&](JsonWriter& w) { w.boolean(has_more); }},
  });
}

void TopicItemOutput::write(JsonWriter& w) const {
  w.object({
      {"id", [&](JsonWriter& w) { w.string(id); }},
      {"node_type", [&](JsonWriter& w) { w.string(node_type); }},
      {"title", [&](JsonWriter& w) { w.optional_string(title); }},
      {"snippet", [&](JsonWriter& w) { w.string(snippet); }},
      {"updatedAt", [&](JsonWriter& w) { w.optional_string(updated_at); }},
      {"createdAt", [&](JsonWriter& w) { w.optional_string(created_at); }},
      {"matched_topics", [&](JsonWriter& w) { matched_topics.write(w); }},
  });
}

void TopicQueryOutput::write(JsonWriter& w) const {
  w.object({
      {"schema_version", [&](JsonWriter& w) { w.number(std::uint64_t{schema_version}); }},
      {"topics", [&](JsonWriter& w) { w.string_array(topics); }},
      {"match", [&](JsonWriter& w) { w.string(match); }},
      {"limit", [&](JsonWriter& w) { w.number(limit); }},
      {"offset", [&](JsonWriter& w) { w.number(offset); }},
      {"sort", [&](JsonWriter& w) { w.string(sort); }},
      {"window", [&](JsonWriter& w) { window.write(w); }},
      {"exclude_node_types", [&](JsonWriter& w) { w.string_array(exclude_node_types); }},
      {"items",
       [&](JsonWriter& w) {
         w.array(elements_of(items), [](JsonWriter& w, ReplyValue item) { topic_item_output(item).write(w); });
       }},
      {"paging", [&](JsonWriter& w) { paging.write(w); }},
  });
}

void TopicActivityRowOutput::write(JsonWriter& w) const {
  w.object({
      {"node_type", [&](JsonWriter& w) { w.string(node_type); }},
      {"count", [&](JsonWriter& w) { w.number(count); }},
  });
}

void TopicActivityOutput::write(JsonWriter& w) const {
  w.object({
      {"schema_version", [&](JsonWriter& w) { w.number(std::uint64_t{schema_version}); }},
      {"topics", [&](JsonWriter& w) { w.string_array(topics); }},
      {"match", [&](JsonWriter& w) { w.string(match); }},
      {"window", [&](JsonWriter& w) { window.write(w); }},
      {"exclude_node_types", [&](JsonWriter& w) { w.string_array(exclude_node_types); }},
      {"total", [&](JsonWriter& w) { w.number(total); }},
      {"by_node_type",
       [&](JsonWriter& w) {
         // Rows are converted one at a time as the array is written, like the items and hits.
         w.array(elements_of(by_node_type),
                 [](JsonWriter& w, ReplyValue row) { topic_activity_row_output(row).write(w); });
       }},
  });
}

SearchResultOutput search_result_output(ReplyValue hit, std::uint64_t rank) {
  const std::optional<ReplyValue> data = hit.find("data");
  SearchResultOutput out;
  out.rank = rank;
  // Hit keys are tried before data keys: for a hit with "source_id": "s1" and data {"id": "d1"},
  // the id is "s1".
  out.id = first_candidate_text(hit, data,
                                {{In::Hit, "id"},
                                 {In::Hit, "node_id"},
                                 {In::Hit, "source_id"},
                                 {In::Data, "id"},
                                 {In::Data, "node_id"},
                                 {In::Data, "source_id"}});
  // A hit with no usable type on either level is written as "Unknown", since node_type is not
  // optional.
  out.node_type =
      first_candidate_text(hit, data,
                           {{In::Hit, "node_type"}, {In::Hit, "type"}, {In::Data, "node_type"}, {In::Data, "type"}})
          .value_or("Unknown");
  out.title =
      first_candidate_text(hit, data, {{In::Hit, "title"}, {In::Hit, "name"}, {In::Data, "title"}, {In::Data, "name"}});
  // The data's "text" is the last resort, after both levels' snippet and excerpt.
  out.snippet = first_candidate_text(
      hit, data,
      {{In::Hit, "snippet"}, {In::Hit, "excerpt"}, {In::Data, "snippet"}, {In::Data, "excerpt"}, {In::Data, "text"}});
  // Score and distance are read from the hit only, never from its data.
  out.score = number_member(hit, "score");
  out.distance = number_member(hit, "distance");
  // The whole "data" member is kept, whatever its type, and written as it came.
  out.data = data;
  return out;
}

TopicItemOutput topic_item_output(ReplyValue item) {
  TopicItemOutput out;
  // id and snippet fall back to "" because the record writes them as strings, never null.
  out.id = first_scalar_string(item, {"id"}).value_or("");
  out.node_type = first_scalar_string(item, {"node_type"}).value_or("Unknown");
  out.title = first_scalar_string(item, {"title"});
  out.snippet = first_scalar_string(item, {"snippet"}).value_or("");
  // The camelCase key is preferred when both spellings are present.
  out.updated_at = first_scalar_string(item, {"updatedAt", "updated_at"});
  out.created_at = first_scalar_string(item, {"createdAt", "created_at"});
  out.matched_topics = ReplyTexts(item.find("matched_topics"), TextRule::Scalar);
  return out;
}

TopicActivityRowOutput topic_activity_row_output(ReplyValue row) {
  TopicActivityRowOutput out;
  out.node_type = first_scalar_string(row, {"node_type"}).value_or("Unknown");
  // A count that non_negative_integer rejects is written as 0.
  out.count = non_negative_integer(row.find("count")).value_or(0);
  return out;
}

}  // namespace torv
