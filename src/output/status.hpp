#pragma once
// The rendering half of the job and capture status renderer: a status reply
// by mode. json and ndjson as any reply; human a summary of the job or
// capture, its state, its task, and the sources, files, memories, links and
// errors the reply reports. Reply strings are shown unchanged.
//
// The request half (remote context without a velt id, the primary path and
// once the fallback path on 404/405, then the output mode) belongs to the
// command layer, which hands the reply here.
#include <string_view>

#include "json/reply.hpp"
#include "output/output.hpp"
#include "runtime/cli_error.hpp"
#include "runtime/output_mode.hpp"

namespace torv {

// What is inspected: "Job" (jobs get) or "Capture" (capture status). The kind
// starts the first human line and decides which id is looked for first.
enum class StatusKind { Job, Capture };

std::string_view status_kind_name(StatusKind kind);

// The status reply by mode, read in place; json and ndjson write it in blocks.
Result<Output> render_status_reply(OutputMode mode, std::string_view label, StatusKind kind, SharedReply reply);

}  // namespace torv
