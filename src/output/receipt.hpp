#pragma once
// Capture receipts: the service's answer to `capture text` / `capture file`,
// completed so that it always holds "operation_id", "status", "message",
// "details", "file_ids" and "source_links", and its rendering.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "runtime/cli_error.hpp"
#include "runtime/output_mode.hpp"

namespace torv {

// What a capture command sent.
struct CaptureContext {
  std::string kind;  // "text" or "file"
  std::string velt_id;
  std::vector<std::string> tags;            // normalised, as sent; may be empty
  std::optional<std::string> filename;      // capture file only
  std::optional<std::string> content_type;  // capture file only
};

// Completes a reply into a capture receipt; a reply that is not an object is
// returned unchanged. Never fails. May make a local operation id.
Json normalize_capture_response(Json reply, const CaptureContext& context);

// The tag normalisation of the request payloads (split at ",", trimmed,
// leading "#" removed, case-insensitive repeats dropped). Passed in by the
// command layer, which owns it; the human receipt shows its tags through it.
using TagNormalizer = std::function<std::vector<std::string>(const std::vector<std::string>&)>;

// json: the receipt compact; ndjson: through the ndjson rule with the label
// ("capture.text" or "capture.file"); human: a short summary.
Result<std::string> render_capture_enqueue_value(OutputMode mode, std::string_view label, Json receipt,
                                                 const TagNormalizer& normalize_tags);

}  // namespace torv
