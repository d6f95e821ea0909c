#pragma once
// Capture receipts: the service's answer to `capture text` / `capture file`,
// completed so that it always holds "operation_id", "status", "message",
// "details", "file_ids" and "source_links", and its rendering.
//
// A receipt reads the reply in place: it is the reply's members with the
// completed ones replaced, added or removed, written with its keys in
// ascending byte order at every depth like any reply.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/reply.hpp"
#include "json/writer.hpp"
#include "output/output.hpp"
#include "output/value_text.hpp"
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

// The completed receipt of one reply; valid while the reply lives.
class CaptureReceipt {
 public:
  // json and ndjson: the receipt (ndjson adds "type" by the writer's rule).
  void write(JsonWriter& w) const;
  // The human summary: "Capture queued." and what the receipt tells.
  std::vector<std::string> human_lines() const;
  // Whether every text the client adds is UTF-8, so that the receipt can be
  // written as JSON.
  bool writable() const;

 private:
  friend CaptureReceipt normalize_capture_response(ReplyValue reply, const CaptureContext& context);
  CaptureReceipt(ReplyValue reply, CaptureContext context) : reply_(reply), context_(std::move(context)) {}

  // The "details" object: the reply's own when it held one, with the sent
  // context added under the keys it lacks.
  struct Details {
    std::optional<ReplyValue> base;
    std::vector<std::pair<std::string_view, std::string>> added_texts;
    bool tags_added = false;
    std::optional<std::string_view> text(std::string_view key) const;
  };

  ReplyValue reply_;
  CaptureContext context_;
  bool is_object_ = false;
  std::optional<ReplyValue> job_id_from_task_;  // "job_id" when only "task_id" came
  std::optional<std::string> operation_id_;     // added when missing
  bool status_added_ = false;
  std::optional<std::string> message_;  // added when missing
  bool tags_added_ = false;
  std::optional<std::string_view> file_id_;  // found for the receipt
  bool file_id_added_ = false;
  ReplyTexts own_file_ids_;
  bool own_source_links_ = false;           // the reply's own array stays
  std::optional<ReplyValue> source_links_;  // else from the details, or []
  std::optional<ReplyValue> links_base_;
  std::optional<std::string> capture_link_;
  std::optional<std::string> job_link_;
  Details details_;

  std::optional<ReplyValue> job_id() const;
  bool has_links() const;
  void write_file_ids(JsonWriter& w) const;
};

// Completes a reply into a capture receipt; a reply that is not an object is
// written unchanged. Never fails. May make a local operation id.
CaptureReceipt normalize_capture_response(ReplyValue reply, const CaptureContext& context);

// json: the receipt compact; ndjson: through the ndjson rule with the label
// ("capture.text" or "capture.file"); human: a short summary, its tags
// shown as the client normalises tags.
Result<Output> render_capture_enqueue_value(OutputMode mode, std::string_view label, SharedReply reply,
                                            CaptureReceipt receipt);

}  // namespace torv
