#include "output/render.hpp"

#include <array>

#include "output/value_text.hpp"

namespace torv {
namespace {

// Record keys: the first one holding an object names the record of a reply.
constexpr std::array<std::string_view, 10> kRecordKeys = {"project", "assertion",  "task",  "reminder", "person",
                                                          "org",     "preference", "brief", "event",    "source_link"};

// Collection keys: each holding an array gives one count line.
constexpr std::array<std::string_view, 10> kCollectionKeys = {"projects",     "assertions", "tasks",       "reminders",
                                                              "people",       "orgs",       "preferences", "events",
                                                              "source_links", "open_loops"};

template <class J>
Result<std::string> write_line(const J& value) {
  auto text = write_compact(value);
  if (!text) return std::unexpected(CliError::serialization(std::move(text.error())));
  *text += '\n';
  return std::move(*text);
}

// The reads the human summary makes, on either value type.
const Json* member_of(const Json& value, std::string_view key) { return find_member(value, key); }
std::optional<ReplyValue> member_of(ReplyValue value, std::string_view key) { return value.find(key); }
std::string_view string_of(const Json& value) { return value.get_ref<const std::string&>(); }
std::string_view string_of(ReplyValue value) { return value.text(); }
std::size_t array_size(const Json& value) { return value.size(); }
std::size_t array_size(ReplyValue value) { return value.raw_size(); }

template <class V>
auto first_object_member(const V& data) -> decltype(member_of(data, {})) {
  for (const std::string_view key : kRecordKeys) {
    auto member = member_of(data, key);
    if (member && member->is_object()) return member;
  }
  return {};
}

// The first of `keys` that the record holds at all decides: a string gives
// the line, anything else gives none.
template <class V>
void push_first_present(std::vector<std::string>& lines, const V& record, std::string_view prefix,
                        std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    auto member = member_of(record, key);
    if (!member) continue;
    if (member->is_string()) lines.push_back(std::string(prefix) + std::string(string_of(*member)));
    return;
  }
}

template <class V>
std::vector<std::string> assistant_human_lines(std::string_view title, const V& reply) {
  std::vector<std::string> lines;
  lines.push_back(std::string(title) + " result ready.");

  const auto data_member = member_of(reply, "data");
  const V& data = data_member ? *data_member : reply;

  const auto record = first_object_member(data);
  if (record && !record->empty()) {
    const auto id = member_of(*record, "id");
    if (id && id->is_string()) lines.push_back("ID: " + std::string(string_of(*id)));
    push_first_present(lines, *record, "Name: ", {"title", "display_name", "key"});
    push_first_present(lines, *record, "Status: ", {"status", "state"});
  }

  for (const std::string_view key : kCollectionKeys) {
    const auto member = member_of(data, key);
    if (member && member->is_array())
      lines.push_back(title_case_ascii(key) + ": " + std::to_string(array_size(*member)));
  }
  return lines;
}

}  // namespace

std::string join_lines(const std::vector<std::string>& lines) { return join_texts(lines, "\n") + "\n"; }

Result<std::string> json_line(const Json& value) { return write_line(value); }
Result<std::string> json_line(const OrderedJson& value) { return write_line(value); }

// Written by hand rather than through a copy of the value with "type" set,
// so that a large reply is never duplicated in memory. The keys of a `Json`
// object already run in ascending byte order; "type" goes in at its place.
Result<std::string> ndjson_record(std::string_view label, const Json& value) {
  auto type_text = quote_json_string(label);
  if (!type_text) return std::unexpected(CliError::serialization(std::move(type_text.error())));
  if (!value.is_object()) {
    auto payload = write_compact(value);
    if (!payload) return std::unexpected(CliError::serialization(std::move(payload.error())));
    return "{\"payload\":" + *payload + ",\"type\":" + *type_text + "}\n";
  }
  std::string out = "{";
  bool type_written = false;
  const auto append_type = [&] {
    if (out.size() > 1) out += ',';
    out += "\"type\":";
    out += *type_text;
    type_written = true;
  };
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    if (!type_written && key >= "type") {
      append_type();
      if (key == "type") continue;  // the value's own "type" is replaced
    }
    auto key_text = quote_json_string(key);
    if (!key_text) return std::unexpected(CliError::serialization(std::move(key_text.error())));
    auto member_text = write_compact(it.value());
    if (!member_text) return std::unexpected(CliError::serialization(std::move(member_text.error())));
    if (out.size() > 1) out += ',';
    out += *key_text;
    out += ':';
    out += *member_text;
  }
  if (!type_written) append_type();
  out += "}\n";
  return out;
}

Result<std::string> render_assistant_value(OutputMode mode, std::string_view label, std::string_view title,
                                           const Json& reply) {
  switch (mode) {
    case OutputMode::Json: return json_line(reply);
    case OutputMode::Ndjson: return ndjson_record(label, reply);
    case OutputMode::Human: break;
  }
  return join_lines(assistant_human_lines(title, reply));
}

Result<Output> render_reply_value(OutputMode mode, std::string_view label, std::string_view title, Reply reply) {
  switch (mode) {
    case OutputMode::Json: return Output::json_reply(std::move(reply));
    case OutputMode::Ndjson: return Output::ndjson_reply(label, std::move(reply));
    case OutputMode::Human: break;
  }
  return Output(join_lines(assistant_human_lines(title, reply.root())));
}

Result<std::string> render_output_record(OutputMode mode, std::string_view label, const OrderedJson& record,
                                         const std::vector<std::string>& human_lines) {
  switch (mode) {
    case OutputMode::Json: return json_line(record);
    // Converting to the generic value sorts the keys at every depth.
    case OutputMode::Ndjson: return ndjson_record(label, Json(record));
    case OutputMode::Human: break;
  }
  return join_lines(human_lines);
}

Result<std::string> render_fixed_order_record(OutputMode mode, std::string_view label, const OrderedJson& fields,
                                              std::string human_text) {
  if (mode == OutputMode::Human) return human_text;
  if (mode == OutputMode::Json) return json_line(fields);
  OrderedJson record = OrderedJson::object();
  record["type"] = label;
  for (const auto& [key, value] : fields.items()) record[key] = value;
  return json_line(record);
}

}  // namespace torv
