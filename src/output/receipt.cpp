/*
 * Completes a capture reply into a receipt without copying it. normalize_capture_response inspects
 * the reply once and records only what must be added, replaced or dropped. write then overlays
 * those decisions on the reply, human_lines builds the summary from the same decisions, and
 * writable checks the client-sent texts before JSON is written. The receipt holds views into the
 * reply, so the reply must outlive it.
 */
#include "output/receipt.hpp"

#include "json/utf8.hpp"
#include "output/render.hpp"
#include "output/version.hpp"
#include "runtime/tags.hpp"

namespace torv {
namespace {

// False when there is no object; otherwise whether `key` is present, whatever its value.
bool has(std::optional<ReplyValue> object, std::string_view key) { return object && object->find(key).has_value(); }

// A member that is not a JSON object counts as absent, so its value is never used as a base for
// added keys.
std::optional<ReplyValue> object_member(ReplyValue reply, std::string_view key) {
  std::optional<ReplyValue> member = reply.find(key);
  if (member && member->is_object()) return member;
  return std::nullopt;
}

// The first non-empty string among the members `keys` of the reply.
std::optional<std::string_view> first_non_empty(std::initializer_list<std::optional<ReplyValue>> members) {
  // Missing, non-string and empty members are skipped: for job_id 7, task_id "" and capture_id
  // "c1" the result is "c1".
  for (const auto& member : members) {
    if (member && member->is_string() && !member->text().empty()) return member->text();
  }
  return std::nullopt;
}

using Member = JsonWriter::Member;

}  // namespace

// A key present in the reply's own details decides alone, through non_empty_member, even when it
// gives no text; only keys absent there fall back to the texts added from the context.
std::optional<std::string_view> CaptureReceipt::Details::text(std::string_view key) const {
  if (has(base, key)) return non_empty_member(*base, key);
  for (const auto& [added, text] : added_texts) {
    if (added == key && !text.empty()) return std::string_view(text);
  }
  return std::nullopt;
}

std::optional<ReplyValue> CaptureReceipt::job_id() const {
  return job_id_from_task_ ? job_id_from_task_ : reply_.find("job_id");
}

bool CaptureReceipt::has_links() const { return (links_base_ && !links_base_->empty()) || capture_link_ || job_link_; }

CaptureReceipt normalize_capture_response(ReplyValue reply, const CaptureContext& context) {
  CaptureReceipt r(reply, context);
  r.is_object_ = reply.is_object();
  // A reply that is not an object keeps every default: write passes it through unchanged and
  // human_lines gives only the first line.
  if (!r.is_object_) return r;

  if (!reply.find("job_id") && reply.find("task_id")) r.job_id_from_task_ = reply.find("task_id");

  // Settled before a file id is added below: a file id found later never
  // becomes the operation id.
  if (!reply.find("operation_id")) {
    // job_id() already holds a task_id copy, so with only "task_id": "t9" the operation id is
    // "t9"; failing all four, a local id is made from "capture." plus the kind.
    const auto id =
        first_non_empty({r.job_id(), reply.find("task_id"), reply.find("capture_id"), reply.find("file_id")});
    r.operation_id_ = id ? std::string(*id) : local_operation_id("capture." + context.kind);
  }
  r.status_added_ = !reply.find("status");
  if (!reply.find("message")) r.message_ = title_case_ascii(context.kind) + " capture queued.";

  CaptureReceipt::Details& details = r.details_;
  details.base = object_member(reply, "details");
  // Adds a sent text only when present and absent from the reply's details, whose own values win;
  // `key` is held as a view, so only string literals are passed.
  const auto add = [&](std::string_view key, const std::optional<std::string>& text) {
    if (text && !has(details.base, key)) details.added_texts.emplace_back(key, *text);
  };
  add("capture_type", context.kind);
  add("velt_id", context.velt_id);
  add("filename", context.filename);
  add("content_type", context.content_type);
  details.tags_added = !context.tags.empty() && !has(details.base, "tags");

  r.tags_added_ = !context.tags.empty() && !reply.find("tags");

  // The first JSON string among the candidates (others passed over); an
  // empty one means there is no file id.
  for (const auto& candidate : {reply.find("file_id"), details.base ? details.base->find("file_id") : std::nullopt,
                                reply.find("source_file_id")}) {
    // Non-string candidates are passed over, but the first string ends the search even when empty:
    // "file_id": "" hides a details file id, while "file_id": 5 lets one through.
    if (!candidate || !candidate->is_string()) continue;
    if (!candidate->text().empty()) r.file_id_ = candidate->text();
    break;
  }
  // Added only when the reply has no "file_id" member at all; a non-string one stays as it came.
  r.file_id_added_ = r.file_id_ && !reply.find("file_id");
  r.own_file_ids_ = ReplyTexts(reply.find("file_ids"), TextRule::NonEmptyString);

  const std::optional<ReplyValue> own_links = reply.find("source_links");
  // The reply's own "source_links" array is left untouched; any other value is replaced by the
  // details' array or by [].
  r.own_source_links_ = own_links && own_links->is_array();
  if (!r.own_source_links_ && details.base) {
    // Of "source_links" and "sources", the first that the details hold decides.
    std::optional<ReplyValue> fallback = details.base->find("source_links");
    if (!fallback) fallback = details.base->find("sources");
    if (fallback && fallback->is_array()) r.source_links_ = fallback;
  }

  r.links_base_ = object_member(reply, "links");
  const std::optional<ReplyValue> capture_id = reply.find("capture_id");
  // Links come only from string ids and never over a key the reply's "links" object has:
  // capture_id "c1" gives "/v1/captures/c1".
  if (capture_id && capture_id->is_string() && !has(r.links_base_, "capture"))
    r.capture_link_ = "/v1/captures/" + std::string(capture_id->text());
  const std::optional<ReplyValue> job_id = r.job_id();
  if (job_id && job_id->is_string() && !has(r.links_base_, "job"))
    r.job_link_ = "/v1/jobs/" + std::string(job_id->text());
  return r;
}

// The reply's own non-empty file id strings win; otherwise a one-element array of the found file
// id, or [] when there is none.
void CaptureReceipt::write_file_ids(JsonWriter& w) const {
  if (!own_file_ids_.empty()) return own_file_ids_.write(w);
  w.array_by([this](JsonWriter& w, const auto& next_element) {
    if (!file_id_) return;
    next_element();
    w.string(*file_id_);
  });
}

void CaptureReceipt::write(JsonWriter& w) const {
  if (!is_object_) return w.value(reply_);
  // Each writer below dereferences an optional that the matching push guards, so it runs only when
  // that value is set.
  const auto job_id = [this](JsonWriter& w) { w.value(*job_id_from_task_); };
  const auto operation_id = [this](JsonWriter& w) { w.string(*operation_id_); };
  const auto status = [](JsonWriter& w) { w.string("queued"); };
  const auto message = [this](JsonWriter& w) { w.string(*message_); };
  const auto tags = [this](JsonWriter& w) { w.string_array(context_.tags); };
  const auto file_id = [this](JsonWriter& w) { w.string(*file_id_); };
  const auto file_ids = [this](JsonWriter& w) { write_file_ids(w); };
  const auto source_links = [this](JsonWriter& w) {
    w.array(source_links_ ? source_links_->elements() : ReplyElements{},
            [](JsonWriter& w, ReplyValue link) { w.value(link); });
  };
  const auto links = [this](JsonWriter& w) {
    const auto capture = [this](JsonWriter& w) { w.string(*capture_link_); };
    const auto job = [this](JsonWriter& w) { w.string(*job_link_); };
    std::vector<Member> added;
    if (capture_link_) added.push_back({"capture", capture});
    if (job_link_) added.push_back({"job", job});
    w.overlay(links_base_, added);
  };
  const auto details = [this](JsonWriter& w) {
    const auto details_tags = [this](JsonWriter& w) { w.string_array(context_.tags); };
    std::vector<Member> added;
    std::vector<std::function<void(JsonWriter&)>> texts;
    // Reserving first means no later emplace_back moves the functions that earlier Members were
    // built from.
    texts.reserve(details_.added_texts.size());
    for (const auto& [key, text] : details_.added_texts) {
      texts.emplace_back([&text](JsonWriter& w) { w.string(text); });
      added.push_back({key, texts.back()});
    }
    if (details_.tags_added) added.push_back({"tags", details_tags});
    w.overlay(details_.base, added);
  };

  std::vector<Member> members;
  if (job_id_from_task_) members.push_back({"job_id", job_id});
  if (operation_id_) members.push_back({"operation_id", operation_id});
  if (status_added_) members.push_back({"status", status});
  if (message_) members.push_back({"message", message});
  if (tags_added_) members.push_back({"tags", tags});
  if (file_id_added_) members.push_back({"file_id", file_id});
  members.push_back({"file_ids", file_ids});
  if (!own_source_links_) members.push_back({"source_links", source_links});
  if (has_links()) members.push_back({"links", links});
  else members.push_back({"links", std::nullopt});  // a "links" that was no object, or empty, goes
  members.push_back({"details", details});
  w.overlay(reply_, members);
}

std::vector<std::string> CaptureReceipt::human_lines() const {
  std::vector<std::string> lines{"Capture queued."};
  if (!is_object_) return lines;
  const auto line = [&lines](std::string_view prefix, std::optional<std::string_view> text) {
    if (text) lines.push_back(std::string(prefix) + std::string(*text));
  };

  line("Operation ID: ",
       operation_id_ ? std::optional<std::string_view>(*operation_id_) : non_empty_member(reply_, "operation_id"));
  line("Status: ", status_added_ ? std::optional<std::string_view>("queued") : non_empty_member(reply_, "status"));
  // Unlike the operation id, the job line also falls back to "task_id" itself, which matters when
  // "job_id" is present but not a non-empty string.
  line("Job ID: ", first_non_empty({job_id(), reply_.find("task_id")}));
  line("Capture ID: ", non_empty_member(reply_, "capture_id"));

  std::string file_ids;
  if (!own_file_ids_.empty()) file_ids = own_file_ids_.joined(", ");
  else if (file_id_) file_ids = *file_id_;
  if (!file_ids.empty()) lines.push_back("File ID(s): " + file_ids);

  // The filename comes from the details, the reply's own or the sent one, before the top-level
  // member; a content type is shown only beside a filename.
  const auto file = details_.text("filename") ? details_.text("filename") : non_empty_member(reply_, "filename");
  if (file) {
    std::string text = "File: " + std::string(*file);
    const auto type =
        details_.text("content_type") ? details_.text("content_type") : non_empty_member(reply_, "content_type");
    if (type) text += " (" + std::string(*type) + ")";
    lines.push_back(std::move(text));
  }

  std::vector<std::string_view> tags;
  const auto collect = [&tags](const ReplyTexts& texts) { texts.each([&](std::string_view t) { tags.push_back(t); }); };
  if (tags_added_) tags.insert(tags.end(), context_.tags.begin(), context_.tags.end());
  else collect(ReplyTexts(reply_.find("tags"), TextRule::NonEmptyString));
  if (details_.tags_added) tags.insert(tags.end(), context_.tags.begin(), context_.tags.end());
  else if (details_.base) collect(ReplyTexts(details_.base->find("tags"), TextRule::NonEmptyString));
  const std::vector<std::string> shown = normalize_tags(tags);
  if (!shown.empty()) lines.push_back("Tags: " + join_texts(shown, ", "));

  const ReplyTexts links = own_source_links_ ? ReplyTexts(reply_.find("source_links"), TextRule::SourceLink)
                                             : ReplyTexts(source_links_, TextRule::SourceLink);
  const std::string joined = links.joined(", ");
  if (!joined.empty()) lines.push_back("Source links: " + joined);
  return lines;
}

bool CaptureReceipt::writable() const {
  // The reply's strings are UTF-8 by the lossy rule, and most of what was
  // sent went out as JSON; a --mime-type and a velt id did not.
  const auto valid = [](const std::optional<std::string>& text) { return !text || is_valid_utf8(*text); };
  return valid(context_.content_type) && valid(context_.filename) && is_valid_utf8(context_.velt_id);
}

Result<Output> render_capture_enqueue_value(OutputMode mode, std::string_view label, SharedReply reply,
                                            CaptureReceipt receipt) {
  if (mode != OutputMode::Human && !receipt.writable())
    return std::unexpected(CliError::serialization("invalid UTF-8 in a string value"));
  // The value writer keeps its own copy of the receipt because the Output writes after this call
  // returns; the reply moved alongside keeps its views valid.
  return render_written_value(
      mode, label, std::move(reply), [receipt](JsonWriter& w) { receipt.write(w); },
      [&receipt] { return receipt.human_lines(); });
}

}  // namespace torv
