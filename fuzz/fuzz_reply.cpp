// Fuzz target: service replies. Any bytes go through the transport's answer
// mapping under several statuses (lossy UTF-8 decoding, the depth-limited
// parser, the error message taken from the body) and the error object of
// what it refuses. nlohmann's reader and the client's compact writer serve as
// an independent oracle: the mapping accepts what the oracle accepts (a text
// with a NUL byte excepted, which a reply refuses), and json and ndjson mode
// write the oracle's bytes. An accepted reply then goes through every
// renderer in all three modes: the generic one, the status renderer for jobs
// and captures, capture receipts, and the search, ask and topics output
// records with the item builders. Every rendering must end with a line end
// and be valid UTF-8; machine modes must give one JSON value per line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "json/json.hpp"
#include "json/reply.hpp"
#include "json/writer.hpp"
#include "output/receipt.hpp"
#include "output/records.hpp"
#include "output/render.hpp"
#include "output/status.hpp"
#include "runtime/text.hpp"
#include "transport/json_transport.hpp"

namespace {

using torv::Json;
using torv::JsonWriter;
using torv::OutputMode;
using torv::ReplyValue;
using torv::SharedReply;

constexpr OutputMode kModes[] = {OutputMode::Human, OutputMode::Json, OutputMode::Ndjson};

std::string check_text(const torv::Result<torv::Output>& rendered) {
  FUZZ_CHECK(rendered.has_value());
  std::string text = torv::fuzz::output_text(*rendered);
  FUZZ_CHECK(text.ends_with('\n'));
  FUZZ_CHECK(torv::is_valid_utf8(text));
  return text;
}

// The output line parsed back (one value per line in json and ndjson).
Json parsed_line(const std::string& line) {
  auto value = torv::parse_json_limited(line, torv::kMaxJsonDepth + 8);
  FUZZ_CHECK(value.has_value());
  return std::move(*value);
}

void check_ndjson(const std::string& text, std::string_view label) {
  const Json record = parsed_line(text);
  FUZZ_CHECK(record.is_object());
  FUZZ_CHECK(record.at("type") == label);
}

// The oracle's compact text, and its ndjson rule.
std::string oracle_json(const Json& value) {
  auto text = torv::write_compact(value);
  FUZZ_CHECK(text.has_value());
  return *text;
}

std::string oracle_ndjson(std::string_view label, const Json& value) {
  if (!value.is_object()) return "{\"payload\":" + oracle_json(value) + ",\"type\":" + oracle_json(Json(label)) + "}";
  Json copy = value;
  copy["type"] = label;
  return oracle_json(copy);
}

// A value the client writes itself, in every mode.
void check_written(std::string_view label, const SharedReply& reply, const torv::Output::ValueWrite& write) {
  const auto lines = [] { return std::vector<std::string>{"Result ready."}; };
  for (const OutputMode mode : kModes) {
    const std::string text = check_text(torv::render_written_value(mode, label, reply, write, lines));
    if (mode == OutputMode::Ndjson) check_ndjson(text, label);
    else if (mode == OutputMode::Json) (void)parsed_line(text);
  }
}

void check_generic(const SharedReply& reply, const Json& oracle) {
  for (const OutputMode mode : kModes) {
    const std::string text = check_text(torv::render_reply_value(mode, "tasks.list", "Tasks", reply));
    if (mode == OutputMode::Json) FUZZ_CHECK(text == oracle_json(oracle) + "\n");
    if (mode == OutputMode::Ndjson) FUZZ_CHECK(text == oracle_ndjson("tasks.list", oracle) + "\n");
  }
  // A label that is itself "type" replaces the reply's own.
  const std::string typed = check_text(torv::render_reply_value(OutputMode::Ndjson, "type", "T", reply));
  FUZZ_CHECK(typed == oracle_ndjson("type", oracle) + "\n");
}

void check_status(const SharedReply& reply) {
  for (const auto kind : {torv::StatusKind::Job, torv::StatusKind::Capture}) {
    for (const OutputMode mode : kModes) {
      const std::string text = check_text(torv::render_status_reply(mode, "jobs.get", kind, reply));
      if (mode == OutputMode::Ndjson) check_ndjson(text, "jobs.get");
    }
  }
}

void check_receipt(const SharedReply& reply, const Json& oracle) {
  const torv::CaptureContext contexts[] = {
      {"text", "velt-1", {"a", "b"}, std::nullopt, std::nullopt},
      {"file", "velt-1", {}, std::string("a.pdf"), std::string("application/pdf")},
  };
  for (const auto& context : contexts) {
    const std::string label = "capture." + context.kind;
    for (const OutputMode mode : kModes) {
      auto receipt = torv::normalize_capture_response(reply->root(), context);
      const std::string text = check_text(torv::render_capture_enqueue_value(mode, label, reply, std::move(receipt)));
      if (mode == OutputMode::Ndjson) check_ndjson(text, label);
      if (mode != OutputMode::Json) continue;
      // The receipt is written sorted at every depth; a reply that is not an
      // object is written unchanged.
      const Json written = parsed_line(text);
      FUZZ_CHECK(text == oracle_json(written) + "\n");
      FUZZ_CHECK(oracle.is_object() || written == oracle);
    }
  }
}

// The reply's `key` array, or the reply itself when it is an array.
std::optional<ReplyValue> list_of(ReplyValue root, const char* key) {
  if (root.is_array()) return root;
  return root.find(key);
}

void check_records(const SharedReply& reply) {
  const ReplyValue root = reply->root();

  torv::SearchOutput search;
  search.query = "q";
  search.top_k = 10;
  search.hits = list_of(root, "results");
  check_written("search", reply, [search](JsonWriter& w) { search.write(w); });

  torv::AskOutput ask;
  ask.question = "q";
  ask.sources = list_of(root, "sources");
  ask.source_ids = torv::ReplyTexts(root.find("source_ids"), torv::TextRule::Scalar);
  check_written("ask", reply, [ask](JsonWriter& w) { ask.write(w); });

  torv::TopicQueryOutput query;
  query.topics = {"t"};
  query.match = "any";
  query.sort = "recent";
  query.items = list_of(root, "items");
  check_written("topics.query", reply, [query](JsonWriter& w) { query.write(w); });

  torv::TopicActivityOutput activity;
  activity.match = "all";
  activity.by_node_type = list_of(root, "by_node_type");
  check_written("topics.activity", reply, [activity](JsonWriter& w) { activity.write(w); });

  // The item builders on the reply itself, so that they see every kind of value.
  check_written("item", reply, [root](JsonWriter& w) {
    w.object({
        {"hit", [root](JsonWriter& w) { torv::search_result_output(root, 1).write(w); }},
        {"item", [root](JsonWriter& w) { torv::topic_item_output(root).write(w); }},
        {"row", [root](JsonWriter& w) { torv::topic_activity_row_output(root).write(w); }},
    });
  });
}

// The answer mapping of the transport: a success with JSON gives the reply;
// anything else an error that the process entry can always print.
void check_answer_mapping(std::string_view bytes, const std::optional<Json>& oracle) {
  for (const long status : {200L, 404L, 500L}) {
    const auto mapped = torv::map_reply_answer(status, std::string(bytes));
    const bool success = status >= 200 && status < 300;
    FUZZ_CHECK(mapped.has_value() == (success && oracle.has_value()));
    if (mapped) continue;
    const torv::CliError& error = mapped.error();
    FUZZ_CHECK(error.status() == static_cast<std::uint16_t>(status));
    FUZZ_CHECK(error.exit_code() == (status == 404 ? 5 : 1));
    FUZZ_CHECK((error.details() != nullptr) == (!success && oracle.has_value()));
    FUZZ_CHECK(torv::is_valid_utf8(error.message()));
    for (const OutputMode mode : {OutputMode::Json, OutputMode::Ndjson}) {
      const std::string rendered = torv::fuzz::error_object(error, mode);
      FUZZ_CHECK(rendered.ends_with('\n'));
      const Json object = parsed_line(rendered);
      FUZZ_CHECK(object.at("error") == error.message());
      if (oracle && !success) FUZZ_CHECK(object.at("details") == *oracle);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = torv::fuzz::as_text(data, size);
  const std::string text = torv::lossy_utf8(bytes);
  FUZZ_CHECK(torv::is_valid_utf8(text));
  FUZZ_CHECK(torv::is_valid_utf8(bytes) == (text == bytes));

  (void)torv::json_nesting_depth(text);
  (void)torv::parse_json_limited(bytes);
  // nlohmann's reader stops at a NUL byte; a reply refuses any.
  const bool has_nul = text.find('\0') != std::string::npos;
  const auto oracle = has_nul ? std::nullopt : torv::parse_json_limited(text);
  FUZZ_CHECK(!has_nul || !torv::Reply::parse(text).has_value());
  check_answer_mapping(bytes, oracle);

  auto mapped = torv::map_reply_answer(200, std::string(bytes));
  if (!mapped) return 0;
  const SharedReply reply = std::move(*mapped);
  check_generic(reply, *oracle);
  check_status(reply);
  check_receipt(reply, *oracle);
  check_records(reply);
  return 0;
}
