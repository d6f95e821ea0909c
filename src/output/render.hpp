#pragma once
// The generic reply renderer and the common steps of every renderer:
// - human text: lines joined with "\n", ending in one "\n";
// - json: one compact value and "\n";
// - ndjson: the one ndjson rule of the JSON writer, shared by replies,
//   capture receipts and output records.
// Machine modes hand main a value to write in blocks; human mode builds only
// the lines it prints.
#include <cstddef>
#include <functional>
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

// Any reply by mode: json writes it as it came, ndjson through the ndjson
// rule, human a short summary headed "<title> result ready.".
Result<Output> render_reply_value(OutputMode mode, std::string_view label, std::string_view title, SharedReply reply);

// A value the client writes itself, reading `reply`, by mode: json and ndjson
// write it (`write` chooses declared or sorted keys through the writer it is
// given); human joins the lines `human_lines` makes.
using HumanLines = std::function<std::vector<std::string>()>;
Result<Output> render_written_value(OutputMode mode, std::string_view label, SharedReply reply,
                                    Output::ValueWrite write, const HumanLines& human_lines);

// A record made on the client (auth, version) by mode: json keeps the order
// its keys were set in, ndjson does too but with "type" (the label) first,
// human gives `human_text` unchanged. A value that cannot be written as JSON
// is the serialisation error.
Result<std::string> render_fixed_order_record(OutputMode mode, std::string_view label, const OrderedJson& fields,
                                              std::string human_text);

}  // namespace torv
