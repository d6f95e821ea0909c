#pragma once
// Building blocks of a command branch: query pairs by the marks of the
// command tables, path templates with encoded ids, and the common
// "request, then render" steps. Each family file describes its commands with
// these and stays a list of short, declarative branches.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/root.hpp"
#include "json/json.hpp"
#include "runtime/cli_error.hpp"
#include "transport/query.hpp"

namespace torv {

// The operation label and human title that name a command's output.
struct OutputName {
  std::string_view label;  // "tasks.list"; the "type" of ndjson records
  std::string_view title;  // "Tasks"
};

// ---- query marks
// key: the value trimmed, only when non-empty.
void push_optional_query(QueryPairs& pairs, std::string_view key, const std::optional<std::string>& value);
// key!: the value unchanged, always.
void push_required_query(QueryPairs& pairs, std::string_view key, std::string value);
void push_count_query(QueryPairs& pairs, std::string_view key, std::uint64_t value);
// key~: (key, "true") only when set.
void push_flag_query(QueryPairs& pairs, std::string_view key, bool flag);
// key*: collect_repeated_values, then one pair joined with ",", only when non-empty.
void push_repeated_query(QueryPairs& pairs, std::string_view key, const std::vector<std::string>& values);
// tags: normalize_tags, then one pair "tags" joined with ",", only when non-empty.
void push_tags_query(QueryPairs& pairs, const std::vector<std::string>& values);

// ---- paths
// prefix + encode_path_segment(id) + suffix, e.g. ("/api/cli/tasks/", id, "/complete").
std::string id_path(std::string_view prefix, std::string_view id, std::string_view suffix = {});

// ---- checks: a failed check is a usage error (exit status 2).
inline Result<void> require(bool ok, std::string_view message) {
  if (ok) return {};
  return std::unexpected(CliError::usage(std::string(message)));
}

// ---- request, then render with render_assistant_value in the mode computed
// right after the reply arrived.
Result<std::string> render_reply(const Cli& cli, OutputName name, const Json& reply);
Result<std::string> get_and_render(const Cli& cli, OutputName name, std::string_view path, const QueryPairs& pairs);
Result<std::string> post_and_render(const Cli& cli, OutputName name, std::string_view path, Json body);
Result<std::string> patch_and_render(const Cli& cli, OutputName name, std::string_view path, Json body);

}  // namespace torv
