/*
 * Implements the shared command-branch helpers. The query helpers turn parsed values into pairs
 * through push_query and push_query_values, and id_path builds request paths. The get, post and
 * patch variants send through the JSON transport and pass the reply to render_result.
 */
#include "commands/branch.hpp"

#include "commands/payload.hpp"
#include "output/render.hpp"
#include "runtime/text.hpp"
#include "transport/json_transport.hpp"

namespace torv {

// The value is trimmed first, so "  " adds no pair and " abc " is sent as "abc".
void push_optional_query(QueryPairs& pairs, std::string_view key, const std::optional<std::string>& value) {
  if (!value) return;
  std::string text = trimmed(*value);
  if (!text.empty()) push_query(pairs, std::string(key), std::move(text));
}

// There is no trimming or empty check, so an empty value is still sent.
void push_required_query(QueryPairs& pairs, std::string_view key, std::string value) {
  push_query(pairs, std::string(key), std::move(value));
}

void push_count_query(QueryPairs& pairs, std::string_view key, std::uint64_t value) {
  push_query(pairs, std::string(key), std::to_string(value));
}

// False adds nothing rather than "false".
void push_flag_query(QueryPairs& pairs, std::string_view key, bool flag) {
  if (flag) push_query(pairs, std::string(key), "true");
}

void push_repeated_query(QueryPairs& pairs, std::string_view key, const std::vector<std::string>& values) {
  push_query_values(pairs, std::string(key), collect_repeated_values(values));
}

void push_tags_query(QueryPairs& pairs, const std::vector<std::string>& values) {
  push_query_values(pairs, "tags", normalize_tags(values));
}

// Only the id is encoded; prefix and suffix are copied verbatim, so they must carry their own
// slashes.
std::string id_path(std::string_view prefix, std::string_view id, std::string_view suffix) {
  std::string path(prefix);
  path += encode_path_segment(id);
  path += suffix;
  return path;
}

Result<std::string> render_reply(const Cli& cli, OutputName name, const Json& reply) {
  return render_assistant_value(cli.effective_output(), name.label, name.title, reply);
}

namespace {
// A failed request's error is moved out unchanged. Rendering runs only on a reply, with the output
// mode read at that moment.
Result<std::string> render_result(const Cli& cli, OutputName name, Result<Json> reply) {
  if (!reply) return std::unexpected(std::move(reply.error()));
  return render_reply(cli, name, *reply);
}
}  // namespace

Result<std::string> get_and_render(const Cli& cli, OutputName name, std::string_view path, const QueryPairs& pairs) {
  return render_result(cli, name, get_assistant_json(cli, path, pairs));
}

Result<std::string> post_and_render(const Cli& cli, OutputName name, std::string_view path, Json body) {
  return render_result(cli, name, post_assistant_json(cli, path, std::move(body)));
}

Result<std::string> patch_and_render(const Cli& cli, OutputName name, std::string_view path, Json body) {
  return render_result(cli, name, patch_assistant_json(cli, path, std::move(body)));
}

}  // namespace torv
