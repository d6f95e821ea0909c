#pragma once
// The generic reply renderer and the common steps of every renderer:
// - human text: lines joined with "\n", ending in one "\n";
// - json: one compact value and "\n";
// - ndjson: the one ndjson rule, shared by replies, capture receipts and
//   output records.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "json/reply.hpp"
#include "output/output.hpp"
#include "runtime/cli_error.hpp"
#include "runtime/output_mode.hpp"

namespace torv {

// The client's own human renderings of lists (search results, topic items)
// show at most this many entries; json and ndjson carry all of them.
inline constexpr std::size_t kHumanListLimit = 10;

// The lines joined with "\n", with one final "\n".
std::string join_lines(const std::vector<std::string>& lines);

// One compact JSON value and "\n"; a writer failure becomes the serialisation
// error (exit status 1).
Result<std::string> json_line(const Json& value);
Result<std::string> json_line(const OrderedJson& value);

// The ndjson rule: an object gets "type" set to the label (replacing a "type"
// it held); any other value is wrapped as {"payload": value, "type": label}.
// Written compact with keys in ascending byte order at every depth, and "\n".
// The value is only read: nothing is copied.
Result<std::string> ndjson_record(std::string_view label, const Json& value);

// Any reply by mode: json writes it as it came, ndjson through the ndjson
// rule, human a short summary headed "<title> result ready.".
Result<std::string> render_assistant_value(OutputMode mode, std::string_view label, std::string_view title,
                                           const Json& reply);

// The same for a parsed reply, which json and ndjson mode hand to main to
// write in blocks rather than as one text.
Result<Output> render_reply_value(OutputMode mode, std::string_view label, std::string_view title, Reply reply);

// An output record (`record` being its declared-order form) by mode: json
// keeps the declared key order, ndjson sorts its keys at every depth and adds
// "type", human joins the caller's lines.
Result<std::string> render_output_record(OutputMode mode, std::string_view label, const OrderedJson& record,
                                         const std::vector<std::string>& human_lines);

// A record made on the client (auth, version) by mode: json keeps the order
// its keys were set in, ndjson does too but with "type" (the label) first,
// human gives `human_text` unchanged.
Result<std::string> render_fixed_order_record(OutputMode mode, std::string_view label, const OrderedJson& fields,
                                              std::string human_text);

}  // namespace torv
