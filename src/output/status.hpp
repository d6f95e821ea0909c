#pragma once
// The rendering half of the job and capture status renderer: a status reply
// by mode. json and ndjson as any reply; human a summary of the job or
// capture, its state, its task, and the sources, files, memories, links and
// errors the reply reports. Reply strings are shown unchanged.
//
// The request half (remote context without a velt id, the primary path and
// once the fallback path on 404/405, then the output mode) belongs to the
// command layer, which hands the reply here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "json/reply.hpp"
#include "output/output.hpp"
#include "runtime/cli_error.hpp"
#include "runtime/output_mode.hpp"

namespace torv {

// What is inspected: "Job" (jobs get) or "Capture" (capture status). The kind
// starts the first human line and decides which id is looked for first.
enum class StatusKind { Job, Capture };

std::string_view status_kind_name(StatusKind kind);

// The non-empty JSON strings of an array, unchanged and in order; anything
// but an array gives the empty list.
std::vector<std::string> non_empty_strings(const Json& array);
std::vector<std::string> non_empty_strings(ReplyValue array);

// A source link's display text: a non-empty string itself; for an object, the
// first of "url", "href", "id" that it holds, when that one is a non-empty
// string; otherwise none.
std::optional<std::string> source_link_text(const Json& element);

// The source_link_text of each element of an array that gives one.
std::vector<std::string> source_link_texts(const Json& array);
std::vector<std::string> source_link_texts(ReplyValue array);

// The status reply by mode, read in place; json and ndjson write it in blocks.
Result<Output> render_status_reply(OutputMode mode, std::string_view label, StatusKind kind, Reply reply);
// The same for a value built in code (the human lines read its written form).
Result<std::string> render_status_reply(OutputMode mode, std::string_view label, StatusKind kind, const Json& reply);

}  // namespace torv
