/*
 * Runs the topics query and activity commands. Both check and gather a shared topic selection,
 * turn it into a JSON body, post it inside a remote context, then fill an output record from the
 * selection and the reply. Query also sends limit, offset and sort, and builds its paging from the
 * reply with fallbacks to the request values; activity reads a total and per-node-type rows. Each
 * hands the reply, a writer for its record and a builder for human lines to render_written_value
 * along with the effective output mode.
 */
#include "commands/topics.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/global_options.hpp"
#include "cli/topics.hpp"
#include "commands/payload.hpp"
#include "commands/remote_context.hpp"
#include "commands/request.hpp"
#include "output/render.hpp"
#include "output/value_text.hpp"
#include "runtime/overloaded.hpp"
#include "transport/json_transport.hpp"

namespace torv {
namespace {

// The checked topic selection shared by both commands.
struct TopicSelection {
  // Holds the collected --topic values, which are never empty once topic_selection returns.
  std::vector<std::string> topics;
  // Holds the name given by topic_match_name for the chosen match mode, sent as "match".
  std::string match;
  std::vector<std::string> exclude_node_types;
  // Holds the since and until bounds from topic_window, each absent when not given or blank.
  TopicWindowOutput window;
};

Result<TopicSelection> topic_selection(const TopicCommonArgs& common) {
  TopicSelection selection;
  selection.topics = collect_repeated_values(common.topics);
  // The check runs on the collected list, after collect_repeated_values, so an empty result is
  // refused before any request.
  if (auto ok = require(!selection.topics.empty(), "At least one --topic is required."); !ok)
    return std::unexpected(ok.error());
  selection.match = topic_match_name(common.match_mode);
  selection.exclude_node_types = collect_repeated_values(common.exclude_node_types);
  selection.window = topic_window(common);
  return selection;
}

Json selection_body(const TopicSelection& selection) {
  // Example: topics a and b give {"topics": ["a", "b"], "match": <name>}. The exclude list and
  // window keys are added only when non-empty or present.
  Json body = {{"topics", selection.topics}, {"match", selection.match}};
  if (!selection.exclude_node_types.empty()) body["exclude_node_types"] = selection.exclude_node_types;
  if (auto window = topic_window_payload(selection.window)) body["window"] = std::move(*window);
  return body;
}

// The context, then one POST; no fallback path.
Result<SharedReply> post_topics(const GlobalOptions& cli, std::string_view path, const Json& body) {
  return with_remote_context(cli, kVeltRequest,
                             [&](const RemoteContext& context) { return post_reply(context, path, body); });
}

// Each member of the reply's "paging" object with its own fallback.
TopicPagingOutput paging_output(ReplyValue reply, const TopicQueryArgs& args, std::size_t item_count) {
  // When the reply has no paging object, every member lookup is empty, so all four fields fall
  // back.
  const std::optional<ReplyValue> paging = reply.find("paging");
  const auto member = [&](std::string_view key) { return paging ? paging->find(key) : std::nullopt; };
  TopicPagingOutput out;
  // Example: paging {"limit": 20} with an offset argument of 5 and 3 items gives limit 20, offset
  // 5 and total 3. A value that non_negative_integer rejects falls back the same way.
  out.limit = non_negative_integer(member("limit")).value_or(args.limit);
  out.offset = non_negative_integer(member("offset")).value_or(args.offset);
  out.total = non_negative_integer(member("total")).value_or(item_count);
  const std::optional<ReplyValue> has_more = member("has_more");
  // The flag is true only for a present boolean true, so a string "true" or a missing key gives
  // false.
  out.has_more = has_more && has_more->is_bool() && has_more->as_bool();
  return out;
}

std::vector<std::string> query_lines(const TopicQueryOutput& out) {
  // The header count is the paging total, which may exceed the number of items listed below it.
  std::vector<std::string> lines = {"Topic query: " + std::to_string(out.paging.total) + " match(es)"};
  std::size_t shown = 0;
  for (const ReplyValue element : elements_of(out.items)) {
    // At most kHumanListLimit items are listed, while the header still shows the full total.
    if (shown == kHumanListLimit) break;
    const TopicItemOutput item = topic_item_output(element);
    // Items are numbered from 1, and the snippet stands in when the title is absent.
    std::string line = std::to_string(++shown) + ". [" + item.node_type + "] " + item.title.value_or(item.snippet);
    const std::string topics = item.matched_topics.joined(", ");
    // The topics suffix appears only when matched_topics joins to a non-empty string.
    if (!topics.empty()) line += " (topics: " + topics + ")";
    lines.push_back(std::move(line));
  }
  lines.push_back("Paging: offset=" + std::to_string(out.paging.offset) + " limit=" + std::to_string(out.paging.limit) +
                  " has_more=" + (out.paging.has_more ? "true" : "false"));
  return lines;
}

std::vector<std::string> activity_lines(const TopicActivityOutput& out) {
  std::vector<std::string> lines = {"Topic activity total: " + std::to_string(out.total)};
  // Each by_node_type element becomes one "- type: count" line, with none printed when it is
  // absent.
  for (const ReplyValue element : elements_of(out.by_node_type)) {
    const TopicActivityRowOutput row = topic_activity_row_output(element);
    lines.push_back("- " + row.node_type + ": " + std::to_string(row.count));
  }
  return lines;
}

Result<Output> query(const GlobalOptions& cli, const TopicQueryArgs& args) {
  if (auto ok = require_limit(args.limit); !ok) return std::unexpected(ok.error());
  auto selection = topic_selection(args.common);
  if (!selection) return std::unexpected(std::move(selection.error()));
  // --recent takes precedence over --sort, and the chosen name is both sent and echoed in the
  // output.
  const std::string sort(topic_sort_name(args.recent ? TopicSortOrder::Recent : args.sort));

  Json body = selection_body(*selection);
  body["limit"] = args.limit;
  body["offset"] = args.offset;
  body["sort"] = sort;
  auto reply = post_topics(cli, "/api/topics/query", body);
  if (!reply) return std::unexpected(std::move(reply.error()));

  TopicQueryOutput out;
  out.topics = selection->topics;
  out.match = selection->match;
  out.limit = args.limit;
  out.offset = args.offset;
  out.sort = sort;
  out.window = selection->window;
  out.exclude_node_types = selection->exclude_node_types;
  const ReplyValue root = (*reply)->root();
  out.items = root.find("items");
  // The item count is 0 when items is missing or not an array; that count is the fallback total
  // for paging.
  const std::size_t item_count = out.items && out.items->is_array() ? out.items->raw_size() : 0;
  out.paging = paging_output(root, args, item_count);
  // The reply is moved into the renderer together with both ways to present out.
  return render_written_value(
      cli.effective_output(), "topics.query", std::move(*reply), [out](JsonWriter& w) { out.write(w); },
      [&out] { return query_lines(out); });
}

Result<Output> activity(const GlobalOptions& cli, const TopicActivityArgs& args) {
  auto selection = topic_selection(args.common);
  if (!selection) return std::unexpected(std::move(selection.error()));
  auto reply = post_topics(cli, "/api/topics/activity", selection_body(*selection));
  if (!reply) return std::unexpected(std::move(reply.error()));

  TopicActivityOutput out;
  out.topics = selection->topics;
  out.match = selection->match;
  out.window = selection->window;
  out.exclude_node_types = selection->exclude_node_types;
  const ReplyValue root = (*reply)->root();
  // A missing or rejected total gives 0, and by_node_type is kept as the raw reply value until
  // lines are built.
  out.total = non_negative_integer(root.find("total")).value_or(0);
  out.by_node_type = root.find("by_node_type");
  return render_written_value(
      cli.effective_output(), "topics.activity", std::move(*reply), [out](JsonWriter& w) { out.write(w); },
      [&out] { return activity_lines(out); });
}

}  // namespace

TopicWindowOutput topic_window(const TopicCommonArgs& common) {
  // Each bound is the non_empty_string of its argument.
  return {non_empty_string(common.since), non_empty_string(common.until)};
}

std::optional<Json> topic_window_payload(const TopicWindowOutput& window) {
  // Example: giving only --since yields {"since": value}, and giving neither leaves the window key
  // out of the body.
  if (!window.since && !window.until) return std::nullopt;
  Json payload = Json::object();
  if (window.since) payload["since"] = *window.since;
  if (window.until) payload["until"] = *window.until;
  return payload;
}

Result<Output> run_topics(const GlobalOptions& cli, const TopicCommands& command) {
  using T = TopicCommands;
  return std::visit(Overloaded{
                        [&](const T::Query& c) { return query(cli, c.args); },
                        [&](const T::Activity& c) { return activity(cli, c.args); },
                    },
                    command.choice);
}

}  // namespace torv
