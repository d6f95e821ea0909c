#pragma once
// Request and render: the building blocks of a command's branch. Query pairs
// from argument values, paths with encoded ids, argument checks, and the
// common steps "build the remote context, send one request, render the
// reply". Each family file describes its commands with these and stays a list
// of short, declarative branches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "json/reply.hpp"
#include "output/output.hpp"
#include "output/status.hpp"
#include "runtime/cli_error.hpp"
#include "transport/query.hpp"

namespace torv {

struct GlobalOptions;
struct AgentWriteArgs;

// The operation label and human title that name a command's output.
struct OutputName {
  std::string_view label;  // "tasks.list"; the "type" of ndjson records
  std::string_view title;  // "Tasks"
};

// ---- query pairs
// Adds (key, the value trimmed) when the value is given and not blank.
void push_optional_query(QueryPairs& pairs, std::string_view key, const std::optional<std::string>& value);
// Adds (key, value) unchanged, always.
void push_required_query(QueryPairs& pairs, std::string_view key, std::string value);
// Adds (key, the number in decimal), always.
void push_count_query(QueryPairs& pairs, std::string_view key, std::uint64_t value);
// Adds (key, "true") only when the flag is set.
void push_flag_query(QueryPairs& pairs, std::string_view key, bool flag);
// Adds one pair of the values (collect_repeated_values) joined with ",", when any remain.
void push_repeated_query(QueryPairs& pairs, std::string_view key, const std::vector<std::string>& values);
// Adds one pair "tags" of the tags (normalize_tags) joined with ",", when any remain.
void push_tags_query(QueryPairs& pairs, const std::vector<std::string>& values);

// ---- paths
// prefix + encode_path_segment(id) + suffix, e.g. ("/api/cli/tasks/", id, "/complete").
std::string id_path(std::string_view prefix, std::string_view id, std::string_view suffix = {});

// ---- checks: a failed check is a usage error (exit status 2).
inline Result<void> require(bool ok, std::string_view message) {
  if (ok) return {};
  return std::unexpected(CliError::usage(std::string(message)));
}

// ---- request, then render with render_reply_value in the mode computed
// right after the reply arrived. Each builds its remote context (velt id
// required) before anything is sent.
Result<Output> render_reply(const GlobalOptions& cli, OutputName name, SharedReply reply);
Result<Output> get_and_render(const GlobalOptions& cli, OutputName name, std::string_view path,
                              const QueryPairs& pairs);
Result<Output> post_and_render(const GlobalOptions& cli, OutputName name, std::string_view path, Json body);
Result<Output> patch_and_render(const GlobalOptions& cli, OutputName name, std::string_view path, Json body);

// A review of one assertion (`assertions` and `task-assertions`): the write
// context inserted into `body` (a malformed --actor fails before anything is
// sent), then posted to `prefix` + the encoded id + `action` and rendered
// under `label` with the title "Assertion".
Result<Output> post_review(const GlobalOptions& cli, std::string_view label, std::string_view prefix,
                           std::string_view id, std::string_view action, Json body, const AgentWriteArgs& agent);

// `jobs get` and `capture status`: a remote context without a velt id, a GET
// of the primary path and, when the service answers it with 404 or 405, once
// of the fallback path; the reply rendered as a job or capture status.
Result<Output> get_status_and_render(const GlobalOptions& cli, std::string_view label, StatusKind kind,
                                     std::string_view primary_path, std::string_view fallback_path);

// ---- the shared --limit check: at least 1, or a usage error.
Result<void> require_limit(std::uint64_t limit);

}  // namespace torv
