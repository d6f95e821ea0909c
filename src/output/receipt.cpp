#include "output/receipt.hpp"

#include "output/render.hpp"
#include "output/status.hpp"
#include "output/value_text.hpp"
#include "output/version.hpp"

namespace torv {
namespace {

bool has(const Json& object, std::string_view key) { return object.contains(key); }

Json string_array(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const std::string& text : texts) array.push_back(text);
  return array;
}

// Removes `key` and returns its members when it held an object, else {}.
Json take_object(Json& reply, std::string_view key) {
  Json taken = Json::object();
  const auto it = reply.find(key);
  if (it == reply.end()) return taken;
  if (it->is_object()) taken = std::move(*it);
  reply.erase(it);
  return taken;
}

std::optional<std::string> first_non_empty_string(const Json& reply, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (const std::string* text = non_empty_text(find_member(reply, key))) return *text;
  }
  return std::nullopt;
}

// The first JSON string among the candidates (others passed over); an empty
// one means there is no file id.
std::optional<std::string> find_file_id(const Json& reply, const Json& details) {
  for (const Json* candidate :
       {find_member(reply, "file_id"), find_member(details, "file_id"), find_member(reply, "source_file_id")}) {
    if (candidate == nullptr || !candidate->is_string()) continue;
    const auto& text = candidate->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

void complete_details(Json& details, const CaptureContext& context) {
  auto add = [&details](std::string_view key, Json value) {
    if (!has(details, key)) details[std::string(key)] = std::move(value);
  };
  add("capture_type", context.kind);
  add("velt_id", context.velt_id);
  if (context.filename) add("filename", *context.filename);
  if (context.content_type) add("content_type", *context.content_type);
  if (!context.tags.empty()) add("tags", string_array(context.tags));
}

void complete_source_links(Json& reply, const Json& details) {
  if (const Json* own = find_member(reply, "source_links"); own != nullptr && own->is_array()) return;
  // Of "source_links" and "sources", the first that the details hold decides.
  const Json* fallback = find_member(details, "source_links");
  if (fallback == nullptr) fallback = find_member(details, "sources");
  reply["source_links"] = fallback != nullptr && fallback->is_array() ? *fallback : Json::array();
}

void complete_links(Json& reply) {
  Json links = take_object(reply, "links");
  const Json* capture_id = find_member(reply, "capture_id");
  if (capture_id != nullptr && capture_id->is_string() && !has(links, "capture"))
    links["capture"] = "/v1/captures/" + capture_id->get_ref<const std::string&>();
  const Json* job_id = find_member(reply, "job_id");
  if (job_id != nullptr && job_id->is_string() && !has(links, "job"))
    links["job"] = "/v1/jobs/" + job_id->get_ref<const std::string&>();
  if (!links.empty()) reply["links"] = std::move(links);
}

// The first key whose member is a text, when there is one.
const std::string* first_text_of(std::initializer_list<const Json*> members) {
  for (const Json* member : members) {
    if (const std::string* text = non_empty_text(member)) return text;
  }
  return nullptr;
}

std::vector<std::string> receipt_human_lines(const Json& receipt, const TagNormalizer& normalize_tags) {
  std::vector<std::string> lines{"Capture queued."};
  if (!receipt.is_object()) return lines;
  static const Json kNoDetails = Json::object();
  const Json* details_member = find_member(receipt, "details");
  const Json& details = details_member != nullptr ? *details_member : kNoDetails;

  if (const std::string* id = non_empty_text(find_member(receipt, "operation_id")))
    lines.push_back("Operation ID: " + *id);
  if (const std::string* status = non_empty_text(find_member(receipt, "status"))) lines.push_back("Status: " + *status);
  if (const std::string* job = first_text_of({find_member(receipt, "job_id"), find_member(receipt, "task_id")}))
    lines.push_back("Job ID: " + *job);
  if (const std::string* capture = non_empty_text(find_member(receipt, "capture_id")))
    lines.push_back("Capture ID: " + *capture);

  if (const Json* file_ids = find_member(receipt, "file_ids")) {
    const std::vector<std::string> ids = non_empty_strings(*file_ids);
    if (!ids.empty()) lines.push_back("File ID(s): " + join_texts(ids, ", "));
  }

  if (const std::string* file = first_text_of({find_member(details, "filename"), find_member(receipt, "filename")})) {
    std::string line = "File: " + *file;
    if (const std::string* type =
            first_text_of({find_member(details, "content_type"), find_member(receipt, "content_type")}))
      line += " (" + *type + ")";
    lines.push_back(std::move(line));
  }

  std::vector<std::string> tags;
  for (const Json* source : {find_member(receipt, "tags"), find_member(details, "tags")}) {
    if (source == nullptr) continue;
    for (std::string& tag : non_empty_strings(*source)) tags.push_back(std::move(tag));
  }
  if (!tags.empty() && normalize_tags) tags = normalize_tags(tags);
  if (!tags.empty()) lines.push_back("Tags: " + join_texts(tags, ", "));

  if (const Json* links = find_member(receipt, "source_links")) {
    const std::vector<std::string> texts = source_link_texts(*links);
    if (!texts.empty()) lines.push_back("Source links: " + join_texts(texts, ", "));
  }
  return lines;
}

}  // namespace

Json normalize_capture_response(Json reply, const CaptureContext& context) {
  if (!reply.is_object()) return reply;

  if (!has(reply, "job_id") && has(reply, "task_id")) {
    Json task_id = reply["task_id"];
    reply["job_id"] = std::move(task_id);
  }

  // Settled before a file id is added below: a file id found later never
  // becomes the operation id.
  if (!has(reply, "operation_id")) {
    auto id = first_non_empty_string(reply, {"job_id", "task_id", "capture_id", "file_id"});
    reply["operation_id"] = id ? std::move(*id) : local_operation_id("capture." + context.kind);
  }

  if (!has(reply, "status")) reply["status"] = "queued";
  if (!has(reply, "message")) reply["message"] = title_case_ascii(context.kind) + " capture queued.";

  Json details = take_object(reply, "details");
  complete_details(details, context);

  if (!context.tags.empty() && !has(reply, "tags")) reply["tags"] = string_array(context.tags);

  const std::optional<std::string> file_id = find_file_id(reply, details);
  if (!has(reply, "file_id") && file_id) reply["file_id"] = *file_id;

  std::vector<std::string> file_ids;
  if (const Json* own = find_member(reply, "file_ids")) file_ids = non_empty_strings(*own);
  if (file_ids.empty() && file_id) file_ids.push_back(*file_id);
  reply["file_ids"] = string_array(file_ids);

  complete_source_links(reply, details);

  complete_links(reply);

  reply["details"] = std::move(details);
  return reply;
}

Result<std::string> render_capture_enqueue_value(OutputMode mode, std::string_view label, Json receipt,
                                                 const TagNormalizer& normalize_tags) {
  switch (mode) {
    case OutputMode::Json: return json_line(receipt);
    case OutputMode::Ndjson: return ndjson_record(label, receipt);
    case OutputMode::Human: break;
  }
  return join_lines(receipt_human_lines(receipt, normalize_tags));
}

}  // namespace torv
