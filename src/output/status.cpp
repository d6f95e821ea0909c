/*
 * Renders a job or capture status reply. Machine modes hand the reply to the generic renderer,
 * while human mode reads it in place and joins the lines it builds. The first line always names
 * the kind, the id and the state. Later lines appear only when the reply holds matching non-empty
 * strings or lists, so a sparse reply gives a short summary. Members are read through
 * non_empty_member and ReplyTexts, so a member that is missing, not a string or empty counts as
 * absent.
 */
#include "output/status.hpp"

#include <map>
#include <string>
#include <vector>

#include "output/render.hpp"
#include "output/value_text.hpp"

namespace torv {
namespace {

// The first of `keys` whose member is a non-empty string, else `fallback`.
std::string first_text(ReplyValue reply, std::initializer_list<std::string_view> keys, std::string_view fallback) {
  // Keys are tried in order, and a present but empty or non-string member is passed over;
  // {"job_id": "", "capture_id": "c1"} gives "c1" for a Job.
  for (const std::string_view key : keys) {
    if (auto text = non_empty_member(reply, key)) return std::string(*text);
  }
  return std::string(fallback);
}

// "<prefix><texts joined>" when the list gives any text.
void push_list_line(std::vector<std::string>& lines, std::string_view prefix, const ReplyTexts& texts,
                    std::string_view separator) {
  // The prefix length marks an empty join: source_ids ["a","b"] gives "Sources: a, b", while no
  // texts leave the line equal to the prefix.
  std::string line(prefix);
  line += texts.joined(separator);
  // Every text is non-empty, so nothing was joined exactly when there are none.
  if (line.size() > prefix.size()) lines.push_back(std::move(line));
}

// Only elements that are non-empty JSON strings give texts, shown unchanged.
ReplyTexts strings_of(ReplyValue reply, std::string_view key) {
  return ReplyTexts(reply.find(key), TextRule::NonEmptyString);
}

// "Files: N total (status: count, ...)", statuses in ascending byte order.
void push_files_line(std::vector<std::string>& lines, ReplyValue reply) {
  const std::optional<ReplyValue> files = reply.find("files");
  // An absent, non-array or empty "files" gives no line at all, not "0 total".
  if (!files || !files->is_array() || files->empty()) return;
  // std::less<> lets find take the string_view without building a string, and the map's key order
  // gives the order of the parts.
  std::map<std::string, std::size_t, std::less<>> tallies;
  for (const ReplyValue file : files->elements()) {
    // A file with no non-empty string status is tallied under "unknown".
    const std::string_view status = non_empty_member(file, "status").value_or("unknown");
    const auto it = tallies.find(status);
    if (it == tallies.end()) tallies.emplace(std::string(status), 1);
    else ++it->second;
  }
  std::vector<std::string> parts;
  for (const auto& [status, count] : tallies) parts.push_back(status + ": " + std::to_string(count));
  // Files [{"status":"done"},{"status":"done"},{}] give "Files: 3 total (done: 2, unknown: 1)".
  lines.push_back("Files: " + std::to_string(files->raw_size()) + " total (" + join_texts(parts, ", ") + ")");
}

std::vector<std::string> status_human_lines(StatusKind kind, ReplyValue reply) {
  std::vector<std::string> lines;
  // The kind picks which id is tried first, and the other id is the fallback before "unknown".
  const std::string id = kind == StatusKind::Job ? first_text(reply, {"job_id", "capture_id"}, "unknown")
                                                 : first_text(reply, {"capture_id", "job_id"}, "unknown");
  // {"job_id":"j1","status":"running"} with no processing_state gives "Job j1: running".
  const std::string state = first_text(reply, {"processing_state", "status"}, "unknown");
  lines.push_back(std::string(status_kind_name(kind)) + " " + id + ": " + state);

  const std::optional<std::string_view> capture_id = non_empty_member(reply, "capture_id");
  // For a Capture the first line already prefers capture_id, so only other kinds give it a line of
  // its own.
  if (capture_id && kind != StatusKind::Capture) lines.push_back("Capture: " + std::string(*capture_id));

  // The task state reads "status" only, while the first line prefers processing_state, so the two
  // states can differ.
  if (const std::optional<std::string_view> task_type = non_empty_member(reply, "task_type"))
    lines.push_back("Task: " + std::string(*task_type) + " (" + first_text(reply, {"status"}, "unknown") + ")");

  push_list_line(lines, "Sources: ", strings_of(reply, "source_ids"), ", ");
  push_list_line(lines, "File ID(s): ", strings_of(reply, "file_ids"), ", ");
  push_list_line(lines, "Source links: ", ReplyTexts(reply.find("source_links"), TextRule::SourceLink), ", ");
  push_list_line(lines, "Memories: ", strings_of(reply, "memory_ids"), ", ");
  push_files_line(lines, reply);

  const ReplyTexts errors = strings_of(reply, "errors");
  push_list_line(lines, "Errors: ", errors, "; ");
  // The single "error" member is printed only when the "errors" list gives no text, so the two
  // never both appear.
  if (errors.empty()) {
    if (const std::optional<std::string_view> error = non_empty_member(reply, "error"))
      lines.push_back("Error: " + std::string(*error));
  }
  return lines;
}

}  // namespace

std::string_view status_kind_name(StatusKind kind) { return kind == StatusKind::Job ? "Job" : "Capture"; }

Result<Output> render_status_reply(OutputMode mode, std::string_view label, StatusKind kind, SharedReply reply) {
  // The title is empty because only the human summary of the generic renderer uses it, and this
  // path never reaches it.
  if (mode != OutputMode::Human) return render_reply_value(mode, label, {}, std::move(reply));
  return Output(join_lines(status_human_lines(kind, reply->root())));
}

}  // namespace torv
