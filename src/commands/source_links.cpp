/*
 * Runs the three source-links subcommands by dispatching on the parsed command's variant. Add
 * builds a JSON body and posts it to the collection. List builds query pairs and sends a GET.
 * Remove posts a confirmation body to the link's own path. Each branch returns its builder's error
 * unchanged, so no request is sent when an argument check fails; otherwise the shared request
 * helpers send the request and render the reply under the output name passed with it.
 */
#include "commands/source_links.hpp"

#include <utility>
#include <variant>

#include "cli/global_options.hpp"
#include "cli/source_links.hpp"
#include "commands/payload.hpp"
#include "commands/projects.hpp"
#include "commands/request.hpp"
#include "runtime/overloaded.hpp"

namespace torv {
namespace {

constexpr std::string_view kSourceLinks = "/api/cli/source-links";

// The four target and source fields are always sent as given, while label and url go through
// insert_optional_string; an error from the agent write fields is returned in place of the body.
Result<Json> add_body(const SourceLinkAddArgs& a) {
  Json body = Json::object();
  body["target_type"] = a.target_type;
  body["target_id"] = a.target_id;
  body["source_type"] = a.source_type;
  body["source_id"] = a.source_id;
  insert_optional_string(body, "label", a.label);
  insert_optional_string(body, "url", a.url);
  if (auto aw = insert_agent_write_fields(body, a.agent); !aw) return std::unexpected(aw.error());
  return body;
}

Result<QueryPairs> list_query(const SourceLinkListArgs& a) {
  // The limit is checked before any pair is built, so a rejected limit ends list without a
  // request.
  if (auto ok = require_limit(a.limit); !ok) return std::unexpected(ok.error());
  QueryPairs pairs;
  push_optional_query(pairs, "target_type", a.target_type);
  push_optional_query(pairs, "target_id", a.target_id);
  push_flag_query(pairs, "include_removed", a.include_removed);
  push_count_query(pairs, "limit", a.limit);
  push_count_query(pairs, "offset", a.offset);
  return pairs;
}

}  // namespace

Result<Output> run_source_links(const GlobalOptions& cli, const SourceLinkCommands& command) {
  using S = SourceLinkCommands;
  return std::visit(
      Overloaded{
          [&](const S::Add& c) -> Result<Output> {
            auto body = add_body(c.args);
            if (!body) return std::unexpected(body.error());
            return post_and_render(cli, {"source_links.add", "Source link"}, kSourceLinks, std::move(*body));
          },
          [&](const S::List& c) -> Result<Output> {
            auto pairs = list_query(c.args);
            if (!pairs) return std::unexpected(pairs.error());
            return get_and_render(cli, {"source_links.list", "Source links"}, kSourceLinks, *pairs);
          },
          [&](const S::Remove& c) -> Result<Output> {
            // Remove sends only the confirm and agent fields, to a path built from the link id
            // with a trailing /remove.
            auto body = confirm_body(c.args.confirm, c.args.agent);
            if (!body) return std::unexpected(body.error());
            return post_and_render(cli, {"source_links.remove", "Source link"},
                                   id_path("/api/cli/source-links/", c.args.id, "/remove"), std::move(*body));
          },
      },
      command.choice);
}

}  // namespace torv
