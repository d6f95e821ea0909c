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

// A value already written as compact JSON, to be put into a record as it is.
struct CompactText {
  std::string text;
  void operator()(JsonWriter& writer) const { writer.raw(text); }
};

std::optional<ReplyValue> first_object_member(ReplyValue data) {
  for (const std::string_view key : kRecordKeys) {
    auto member = data.find(key);
    if (member && member->is_object()) return member;
  }
  return std::nullopt;
}

// The first of `keys` that the record holds at all decides: a string gives
// the line, anything else gives none.
void push_first_present(std::vector<std::string>& lines, ReplyValue record, std::string_view prefix,
                        std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    auto member = record.find(key);
    if (!member) continue;
    if (member->is_string()) lines.push_back(std::string(prefix) + std::string(member->text()));
    return;
  }
}

std::vector<std::string> assistant_human_lines(std::string_view title, ReplyValue reply) {
  std::vector<std::string> lines;
  lines.push_back(std::string(title) + " result ready.");

  const ReplyValue data = reply.find("data").value_or(reply);

  const auto record = first_object_member(data);
  if (record && !record->empty()) {
    const auto id = record->find("id");
    if (id && id->is_string()) lines.push_back("ID: " + std::string(id->text()));
    push_first_present(lines, *record, "Name: ", {"title", "display_name", "key"});
    push_first_present(lines, *record, "Status: ", {"status", "state"});
  }

  for (const std::string_view key : kCollectionKeys) {
    const auto member = data.find(key);
    if (member && member->is_array())
      lines.push_back(title_case_ascii(key) + ": " + std::to_string(member->raw_size()));
  }
  return lines;
}

}  // namespace

std::string join_lines(const std::vector<std::string>& lines) { return join_texts(lines, "\n") + "\n"; }

Result<Output> render_reply_value(OutputMode mode, std::string_view label, std::string_view title, SharedReply reply) {
  switch (mode) {
    case OutputMode::Json: return Output::json_reply(std::move(reply));
    case OutputMode::Ndjson: return Output::ndjson_reply(label, std::move(reply));
    case OutputMode::Human: break;
  }
  return Output(join_lines(assistant_human_lines(title, reply->root())));
}

Result<Output> render_written_value(OutputMode mode, std::string_view label, SharedReply reply,
                                    Output::ValueWrite write, const HumanLines& human_lines) {
  switch (mode) {
    case OutputMode::Json: return Output::json(std::move(reply), std::move(write));
    case OutputMode::Ndjson: return Output::ndjson(label, std::move(reply), std::move(write));
    case OutputMode::Human: break;
  }
  return Output(join_lines(human_lines()));
}

Result<std::string> render_fixed_order_record(OutputMode mode, std::string_view label, const OrderedJson& fields,
                                              std::string human_text) {
  if (mode == OutputMode::Human) return human_text;
  // Each value is written compact first, so that one the writer cannot write
  // is the serialisation error before anything goes out.
  std::vector<CompactText> values;
  values.reserve(fields.size());
  for (const auto& value : fields) {
    auto text = write_compact(value);
    if (!text) return std::unexpected(CliError::serialization(std::move(text.error())));
    values.push_back({std::move(*text)});
  }
  std::vector<JsonWriter::Member> members;
  std::size_t i = 0;
  for (auto it = fields.begin(); it != fields.end(); ++it) members.push_back({it.key(), values[i++]});
  std::string line = collected_text([&](const TextSink& sink) {
    BlockWriter out(sink);
    JsonWriter writer = mode == OutputMode::Ndjson ? JsonWriter(out, label, NdjsonOrder::TypeFirst) : JsonWriter(out);
    writer.object(members);
    out.put('\n');
    out.finish();
  });
  return line;
}

}  // namespace torv
