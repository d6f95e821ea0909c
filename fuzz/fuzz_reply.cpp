// Fuzz target: service replies. Any bytes go through the transport's answer
// mapping under several statuses (lossy UTF-8 decoding, the depth-limited
// parser, the error message taken from the body) and the error object of
// what it refuses, and through the parsed reply the commands render, which
// must give the generic value's bytes in every mode; a value that
// parses goes through every renderer in all three modes: the generic one and
// the ndjson rule, the status renderer for jobs and captures, capture
// receipts, and the search, ask and topics output records built from it with
// the item builders. Every rendering must succeed and end with a line end;
// json mode must give back the reply itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/payload.hpp"
#include "fuzz_check.hpp"
#include "json/json.hpp"
#include "json/reply.hpp"
#include "output/receipt.hpp"
#include "output/records.hpp"
#include "output/render.hpp"
#include "output/status.hpp"
#include "runtime/text.hpp"
#include "transport/json_transport.hpp"

namespace {

using torv::Json;
using torv::OutputMode;

constexpr OutputMode kModes[] = {OutputMode::Human, OutputMode::Json, OutputMode::Ndjson};

void check_text(const torv::Result<std::string>& rendered) {
  FUZZ_CHECK(rendered.has_value());
  FUZZ_CHECK(rendered->ends_with('\n'));
  FUZZ_CHECK(torv::is_valid_utf8(*rendered));
}

// The output line parsed back (one value per line in json and ndjson).
Json parsed_line(const std::string& line) {
  auto value = torv::parse_json_limited(line, torv::kMaxJsonDepth + 8);
  FUZZ_CHECK(value.has_value());
  return std::move(*value);
}

void check_ndjson(const torv::Result<std::string>& rendered, std::string_view label) {
  check_text(rendered);
  const Json record = parsed_line(*rendered);
  FUZZ_CHECK(record.is_object());
  FUZZ_CHECK(record.at("type") == label);
}

void render_record(const torv::OrderedJson& record, std::string_view label) {
  const std::vector<std::string> lines{"Result ready."};
  for (const OutputMode mode : kModes) {
    const auto rendered = torv::render_output_record(mode, label, record, lines);
    if (mode == OutputMode::Ndjson) check_ndjson(rendered, label);
    else check_text(rendered);
  }
}

void check_generic(const Json& reply) {
  for (const OutputMode mode : kModes) {
    const auto rendered = torv::render_assistant_value(mode, "tasks.list", "Tasks", reply);
    if (mode == OutputMode::Ndjson) {
      check_ndjson(rendered, "tasks.list");
    } else {
      check_text(rendered);
      if (mode == OutputMode::Json) FUZZ_CHECK(parsed_line(*rendered) == reply);
    }
  }
  check_ndjson(torv::ndjson_record("type", reply), "type");
}

void check_status(const Json& reply) {
  for (const auto kind : {torv::StatusKind::Job, torv::StatusKind::Capture}) {
    for (const OutputMode mode : kModes) {
      const auto rendered = torv::render_status_reply(mode, "jobs.get", kind, reply);
      if (mode == OutputMode::Ndjson) check_ndjson(rendered, "jobs.get");
      else check_text(rendered);
    }
  }
}

void check_receipt(const Json& reply) {
  const torv::CaptureContext contexts[] = {
      {"text", "velt-1", {"a", "b"}, std::nullopt, std::nullopt},
      {"file", "velt-1", {}, std::string("a.pdf"), std::string("application/pdf")},
  };
  for (const auto& context : contexts) {
    const Json receipt = torv::normalize_capture_response(reply, context);
    FUZZ_CHECK(reply.is_object() || receipt == reply);
    const std::string label = "capture." + context.kind;
    for (const OutputMode mode : kModes) {
      const auto rendered = torv::render_capture_enqueue_value(mode, label, receipt, torv::normalize_tags);
      if (mode == OutputMode::Ndjson) check_ndjson(rendered, label);
      else check_text(rendered);
    }
  }
}

// The elements of the reply's `key` array, or those of the reply itself when
// it is an array, then the reply, so that the builders see every kind of
// element.
std::vector<torv::ReplyValue> elements(torv::ReplyValue reply, const char* key) {
  std::vector<torv::ReplyValue> out;
  if (reply.is_array()) out = reply.elements();
  else if (const auto list = reply.find(key)) out = list->elements();
  out.push_back(reply);
  return out;
}

void check_records(torv::ReplyValue reply) {
  torv::SearchOutput search;
  search.query = "q";
  search.top_k = 10;
  std::uint64_t rank = 0;
  for (const auto hit : elements(reply, "results")) search.results.push_back(torv::search_result_output(hit, ++rank));
  search.result_count = search.results.size();
  render_record(search.to_json(), "search");

  torv::AskOutput ask;
  ask.question = "q";
  for (const auto source : elements(reply, "sources")) ask.sources.push_back(source.to_json());
  render_record(ask.to_json(), "ask");

  torv::TopicQueryOutput query;
  query.topics = {"t"};
  query.match = "any";
  query.sort = "recent";
  for (const auto item : elements(reply, "items")) query.items.push_back(torv::topic_item_output(item));
  render_record(query.to_json(), "topics.query");

  torv::TopicActivityOutput activity;
  activity.match = "all";
  for (const auto row : elements(reply, "by_node_type")) {
    activity.by_node_type.push_back(torv::topic_activity_row_output(row));
  }
  render_record(activity.to_json(), "topics.activity");
}

// The reply path the commands use: the same body mapped to a parsed reply
// renders byte for byte what the generic value renders, in every mode.
void check_reply_path(std::string_view body, const std::optional<Json>& parsed) {
  for (const OutputMode mode : kModes) {
    auto mapped = torv::map_reply_answer(200, std::string(body));
    FUZZ_CHECK(mapped.has_value() == parsed.has_value());
    if (!mapped) return;
    const auto expected = torv::render_assistant_value(mode, "tasks.list", "Tasks", *parsed);
    const auto rendered = torv::render_reply_value(mode, "tasks.list", "Tasks", std::move(*mapped));
    FUZZ_CHECK(expected.has_value() && rendered.has_value());
    FUZZ_CHECK(rendered->text() == *expected);
  }
}

// The answer mapping of the transport: a success with JSON gives the value;
// anything else an error that the process entry can always print.
void check_answer_mapping(std::string_view body, const std::optional<Json>& parsed) {
  for (const long status : {200L, 404L, 500L}) {
    const auto mapped = torv::map_json_answer(status, body);
    const bool success = status >= 200 && status < 300;
    FUZZ_CHECK(mapped.has_value() == (success && parsed.has_value()));
    if (mapped) {
      FUZZ_CHECK(*mapped == *parsed);
      continue;
    }
    const torv::CliError& error = mapped.error();
    FUZZ_CHECK(error.status() == static_cast<std::uint16_t>(status));
    FUZZ_CHECK(error.exit_code() == (status == 404 ? 5 : 1));
    FUZZ_CHECK(error.details().has_value() == (!success && parsed.has_value()));
    FUZZ_CHECK(!error.details() || *error.details() == *parsed);
    FUZZ_CHECK(torv::is_valid_utf8(error.message()));
    for (const OutputMode mode : {OutputMode::Json, OutputMode::Ndjson}) {
      const auto rendered = error.render(mode);
      FUZZ_CHECK(rendered.has_value());
      FUZZ_CHECK(parsed_line(*rendered).at("error") == error.message());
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
  const auto reply = torv::parse_json_limited(text);
  check_answer_mapping(bytes, reply);
  check_reply_path(bytes, reply);
  if (!reply) return 0;

  check_generic(*reply);
  check_status(*reply);
  check_receipt(*reply);
  if (const auto parsed = torv::Reply::parse(text)) check_records(parsed->root());
  return 0;
}
