/*
 * Implements the shared request building blocks. The query-pair pushers skip absent, blank or
 * unset values, and id_path encodes only the id segment. Each request helper runs one request
 * inside with_remote_context and hands the outcome to render_result. render_result returns a
 * context or transport error unchanged, or renders the reply in the output mode read at that
 * point. Status lookups differ: they use a context without a velt id, try a primary path then a
 * fallback path, and render through render_status_reply.
 */
#include "commands/request.hpp"

#include "cli/global_options.hpp"
#include "commands/payload.hpp"
#include "commands/remote_context.hpp"
#include "output/render.hpp"
#include "runtime/text.hpp"
#include "transport/json_transport.hpp"

namespace torv {

void push_optional_query(QueryPairs& pairs, std::string_view key, const std::optional<std::string>& value) {
  if (!value) return;
  // Trimming happens before the emptiness test, so "  " adds nothing while " x " adds ("key",
  // "x").
  std::string text = trimmed(*value);
  if (!text.empty()) push_query(pairs, std::string(key), std::move(text));
}

void push_required_query(QueryPairs& pairs, std::string_view key, std::string value) {
  push_query(pairs, std::string(key), std::move(value));
}

void push_count_query(QueryPairs& pairs, std::string_view key, std::uint64_t value) {
  // For example, 25 becomes ("limit", "25"). A value of 0 is added too.
  push_query(pairs, std::string(key), std::to_string(value));
}

void push_flag_query(QueryPairs& pairs, std::string_view key, bool flag) {
  // An unset flag adds nothing at all, never ("key", "false").
  if (flag) push_query(pairs, std::string(key), "true");
}

void push_repeated_query(QueryPairs& pairs, std::string_view key, const std::vector<std::string>& values) {
  push_query_values(pairs, std::string(key), collect_repeated_values(values));
}

void push_tags_query(QueryPairs& pairs, const std::vector<std::string>& values) {
  push_query_values(pairs, "tags", normalize_tags(values));
}

// Only the id is encoded. The prefix and suffix are appended verbatim, so they must already be
// valid path text.
std::string id_path(std::string_view prefix, std::string_view id, std::string_view suffix) {
  std::string path(prefix);
  path += encode_path_segment(id);
  path += suffix;
  return path;
}

Result<Output> render_reply(const GlobalOptions& cli, OutputName name, SharedReply reply) {
  // effective_output() is read here, after the reply is in hand, rather than when the request was
  // built.
  return render_reply_value(cli.effective_output(), name.label, name.title, std::move(reply));
}

namespace {

Result<Output> render_result(const GlobalOptions& cli, OutputName name, Result<SharedReply> reply) {
  // An error from the remote context or the transport passes through unrendered.
  if (!reply) return std::unexpected(std::move(reply.error()));
  return render_reply(cli, name, std::move(*reply));
}

// The reply of the primary path, or of the fallback path when the primary
// one is unknown to the service.
Result<SharedReply> fetch_status(const GlobalOptions& cli, std::string_view primary_path,
                                 std::string_view fallback_path) {
  // The status rule requires no velt id and allows 30 seconds. with_reply_fallback decides whether
  // the fallback path is fetched, calling get_reply once per path it tries.
  return with_remote_context(cli, kStatusRequest, [&](const RemoteContext& context) {
    return with_reply_fallback(primary_path, fallback_path,
                               [&](std::string_view path) { return get_reply(context, path); });
  });
}

}  // namespace

Result<Output> get_and_render(const GlobalOptions& cli, OutputName name, std::string_view path,
                              const QueryPairs& pairs) {
  // The lambda captures by reference. with_remote_context calls it directly while ctx exists, so
  // path and pairs are still in scope.
  return render_result(cli, name, with_remote_context(cli, kVeltRequest, [&](const RemoteContext& ctx) {
                         return get_assistant_json(ctx, path, pairs);
                       }));
}

Result<Output> post_and_render(const GlobalOptions& cli, OutputName name, std::string_view path, Json body) {
  return render_result(cli, name, with_remote_context(cli, kVeltRequest, [&](const RemoteContext& ctx) {
                         // The body is moved at the single call of the lambda, so the request
                         // consumes the helper's own body.
                         return post_assistant_json(ctx, path, std::move(body));
                       }));
}

Result<Output> patch_and_render(const GlobalOptions& cli, OutputName name, std::string_view path, Json body) {
  return render_result(cli, name, with_remote_context(cli, kVeltRequest, [&](const RemoteContext& ctx) {
                         return patch_assistant_json(ctx, path, std::move(body));
                       }));
}

Result<Output> post_review(const GlobalOptions& cli, std::string_view label, std::string_view prefix,
                           std::string_view id, std::string_view action, Json body, const AgentWriteArgs& agent) {
  // The write context goes into this function's by-value body, which is then moved into the post.
  if (auto ok = insert_agent_write_fields(body, agent); !ok) return std::unexpected(ok.error());
  return post_and_render(cli, {label, "Assertion"}, id_path(prefix, id, action), std::move(body));
}

Result<Output> get_status_and_render(const GlobalOptions& cli, std::string_view label, StatusKind kind,
                                     std::string_view primary_path, std::string_view fallback_path) {
  auto reply = fetch_status(cli, primary_path, fallback_path);
  if (!reply) return std::unexpected(reply.error());
  // Rendering is chosen by the status kind through render_status_reply instead of
  // render_reply_value.
  return render_status_reply(cli.effective_output(), label, kind, std::move(*reply));
}

// The limit is unsigned, so 0 is the only value this check can reject.
Result<void> require_limit(std::uint64_t limit) { return require(limit >= 1, "--limit must be at least 1."); }

}  // namespace torv
