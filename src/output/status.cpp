#include "output/status.hpp"

#include <map>

#include "output/render.hpp"
#include "output/value_text.hpp"

namespace torv {
namespace {

// The member's text when it is a non-empty string.
std::optional<std::string> member_text(ReplyValue value, std::string_view key) {
  const std::optional<ReplyValue> member = value.find(key);
  if (!member || !member->is_string() || member->text().empty()) return std::nullopt;
  return std::string(member->text());
}

// The first of `keys` whose member is a non-empty string, else `fallback`.
std::string first_text(ReplyValue reply, std::initializer_list<std::string_view> keys, std::string_view fallback) {
  for (const std::string_view key : keys) {
    if (auto text = member_text(reply, key)) return std::move(*text);
  }
  return std::string(fallback);
}

// The non-empty strings of the array under `key`, empty when it is not one.
std::vector<std::string> string_list(ReplyValue reply, std::string_view key) {
  const std::optional<ReplyValue> member = reply.find(key);
  return member ? non_empty_strings(*member) : std::vector<std::string>{};
}

void push_list_line(std::vector<std::string>& lines, std::string_view prefix, const std::vector<std::string>& texts,
                    std::string_view separator) {
  if (!texts.empty()) lines.push_back(std::string(prefix) + join_texts(texts, separator));
}

// "Files: N total (status: count, ...)", statuses in ascending byte order.
void push_files_line(std::vector<std::string>& lines, ReplyValue reply) {
  const std::optional<ReplyValue> files = reply.find("files");
  if (!files || !files->is_array() || files->empty()) return;
  std::map<std::string, std::size_t> tallies;
  for (const ReplyValue file : files->elements()) ++tallies[member_text(file, "status").value_or("unknown")];
  std::vector<std::string> parts;
  for (const auto& [status, count] : tallies) parts.push_back(status + ": " + std::to_string(count));
  lines.push_back("Files: " + std::to_string(files->raw_size()) + " total (" + join_texts(parts, ", ") + ")");
}

std::vector<std::string> status_human_lines(StatusKind kind, ReplyValue reply) {
  std::vector<std::string> lines;
  const std::string id = kind == StatusKind::Job ? first_text(reply, {"job_id", "capture_id"}, "unknown")
                                                 : first_text(reply, {"capture_id", "job_id"}, "unknown");
  const std::string state = first_text(reply, {"processing_state", "status"}, "unknown");
  lines.push_back(std::string(status_kind_name(kind)) + " " + id + ": " + state);

  const std::optional<std::string> capture_id = member_text(reply, "capture_id");
  if (capture_id && kind != StatusKind::Capture) lines.push_back("Capture: " + *capture_id);

  if (const std::optional<std::string> task_type = member_text(reply, "task_type"))
    lines.push_back("Task: " + *task_type + " (" + first_text(reply, {"status"}, "unknown") + ")");

  push_list_line(lines, "Sources: ", string_list(reply, "source_ids"), ", ");
  push_list_line(lines, "File ID(s): ", string_list(reply, "file_ids"), ", ");
  if (const std::optional<ReplyValue> links = reply.find("source_links"))
    push_list_line(lines, "Source links: ", source_link_texts(*links), ", ");
  push_list_line(lines, "Memories: ", string_list(reply, "memory_ids"), ", ");
  push_files_line(lines, reply);

  const std::vector<std::string> errors = string_list(reply, "errors");
  push_list_line(lines, "Errors: ", errors, "; ");
  if (errors.empty()) {
    if (const std::optional<std::string> error = member_text(reply, "error")) lines.push_back("Error: " + *error);
  }
  return lines;
}

// The reply's non-empty strings, or those of its "url", "href" or "id".
std::optional<std::string> source_link_text(ReplyValue element) {
  if (element.is_string()) {
    if (element.text().empty()) return std::nullopt;
    return std::string(element.text());
  }
  if (!element.is_object()) return std::nullopt;
  for (const std::string_view key : {"url", "href", "id"}) {
    if (!element.find(key)) continue;
    // The first key present decides, even when it holds no text.
    return member_text(element, key);
  }
  return std::nullopt;
}

}  // namespace

std::string_view status_kind_name(StatusKind kind) { return kind == StatusKind::Job ? "Job" : "Capture"; }

std::vector<std::string> non_empty_strings(const Json& array) {
  std::vector<std::string> texts;
  if (!array.is_array()) return texts;
  for (const Json& element : array) {
    if (const std::string* text = non_empty_text(element)) texts.push_back(*text);
  }
  return texts;
}

std::optional<std::string> source_link_text(const Json& element) {
  if (const std::string* text = non_empty_text(element)) return *text;
  if (!element.is_object()) return std::nullopt;
  for (const std::string_view key : {"url", "href", "id"}) {
    const Json* member = find_member(element, key);
    if (member == nullptr) continue;
    // The first key present decides, even when it holds no text.
    if (const std::string* text = non_empty_text(member)) return *text;
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::string> non_empty_strings(ReplyValue array) {
  std::vector<std::string> texts;
  for (const ReplyValue element : array.elements()) {
    if (element.is_string() && !element.text().empty()) texts.emplace_back(element.text());
  }
  return texts;
}

std::vector<std::string> source_link_texts(ReplyValue array) {
  std::vector<std::string> texts;
  for (const ReplyValue element : array.elements()) {
    if (auto text = source_link_text(element)) texts.push_back(std::move(*text));
  }
  return texts;
}

std::vector<std::string> source_link_texts(const Json& array) {
  std::vector<std::string> texts;
  if (!array.is_array()) return texts;
  for (const Json& element : array) {
    if (auto text = source_link_text(element)) texts.push_back(std::move(*text));
  }
  return texts;
}

Result<Output> render_status_reply(OutputMode mode, std::string_view label, StatusKind kind, Reply reply) {
  if (mode != OutputMode::Human) return render_reply_value(mode, label, {}, std::move(reply));
  return Output(join_lines(status_human_lines(kind, reply.root())));
}

Result<std::string> render_status_reply(OutputMode mode, std::string_view label, StatusKind kind, const Json& reply) {
  if (mode != OutputMode::Human) return render_assistant_value(mode, label, {}, reply);
  auto text = write_compact(reply);
  if (!text) return std::unexpected(CliError::serialization(text.error()));
  const std::optional<Reply> parsed = Reply::parse(std::move(*text));
  if (!parsed) return std::unexpected(CliError::serialization("the value is not one JSON value"));
  return join_lines(status_human_lines(kind, parsed->root()));
}

}  // namespace torv
