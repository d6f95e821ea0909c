/*
 * Turns each parsed `projects` subcommand into one service request and renders the reply. The body
 * or query pairs are built from the arguments first, and only then is a request helper called with
 * the collection path or an id path and the command's label and title. So a failed argument check,
 * such as a limit below 1 or write-context fields that cannot be inserted, returns its error
 * before any remote context is built or anything is sent. confirm_body is exported as well, for
 * the other families whose commands take an id and --confirm.
 */
#include "commands/projects.hpp"

#include <utility>
#include <variant>

#include "cli/global_options.hpp"
#include "cli/projects.hpp"
#include "commands/payload.hpp"
#include "commands/request.hpp"
#include "runtime/overloaded.hpp"

namespace torv {
namespace {

constexpr std::string_view kProjects = "/api/cli/projects";
constexpr std::string_view kProjectPrefix = "/api/cli/projects/";

// The title is the words joined into one text. Status and visibility are always set as given,
// while the other fields go in only when given. Tags are normalized before insertion, and the
// write context is inserted last.
Result<Json> create_body(const ProjectCreateArgs& a) {
  Json body = Json::object();
  body["title"] = joined_words(a.title);
  insert_optional_string(body, "summary", a.summary);
  body["status"] = a.status;
  body["visibility"] = a.visibility;
  insert_tags(body, normalize_tags(a.tags));
  insert_optional_string(body, "source_type", a.source_type);
  insert_optional_string(body, "source_id", a.source_id);
  // If the write context cannot be inserted, the partly built body is dropped and its error is
  // returned in place of a body.
  if (auto aw = insert_agent_write_fields(body, a.agent); !aw) return std::unexpected(aw.error());
  return body;
}

// The limit check runs first, so `--limit 0` is a usage error before any pair exists. Status and
// visibility each become one comma-joined pair. include_archived appears only when set. limit and
// offset are always sent, so an offset of 0 still yields ("offset", "0").
Result<QueryPairs> list_query(const ProjectListArgs& a) {
  if (auto ok = require_limit(a.limit); !ok) return std::unexpected(ok.error());
  QueryPairs pairs;
  push_repeated_query(pairs, "status", a.status);
  push_repeated_query(pairs, "visibility", a.visibility);
  push_optional_query(pairs, "query", a.query);
  push_flag_query(pairs, "include_archived", a.include_archived);
  push_count_query(pairs, "limit", a.limit);
  push_count_query(pairs, "offset", a.offset);
  return pairs;
}

// Every field here is optional, status and visibility included, so the PATCH carries only what was
// given. With no fields and no tags, the body may hold nothing but the write context.
Result<Json> update_body(const ProjectUpdateArgs& a) {
  Json body = Json::object();
  insert_optional_string(body, "title", a.title);
  insert_optional_string(body, "summary", a.summary);
  insert_optional_string(body, "status", a.status);
  insert_optional_string(body, "visibility", a.visibility);
  insert_tags(body, normalize_tags(a.tags));
  if (auto aw = insert_agent_write_fields(body, a.agent); !aw) return std::unexpected(aw.error());
  return body;
}

}  // namespace

// confirm is written whether true or false, so the service always receives an explicit answer.
Result<Json> confirm_body(bool confirm, const AgentWriteArgs& agent) {
  Json body = Json::object();
  body["confirm"] = confirm;
  if (auto aw = insert_agent_write_fields(body, agent); !aw) return std::unexpected(aw.error());
  return body;
}

Result<Output> run_projects(const GlobalOptions& cli, const ProjectCommands& command) {
  using P = ProjectCommands;
  // Each lambda names Result<Output> as its return type because its branches return both
  // std::unexpected and a helper's result. std::visit needs one common type across all
  // alternatives.
  return std::visit(Overloaded{
                        [&](const P::Create& c) -> Result<Output> {
                          auto body = create_body(c.args);
                          if (!body) return std::unexpected(body.error());
                          return post_and_render(cli, {"projects.create", "Project"}, kProjects, std::move(*body));
                        },
                        [&](const P::List& c) -> Result<Output> {
                          auto pairs = list_query(c.args);
                          if (!pairs) return std::unexpected(pairs.error());
                          return get_and_render(cli, {"projects.list", "Projects"}, kProjects, *pairs);
                        },
                        [&](const P::Get& c) -> Result<Output> {
                          // Get sends no query pairs, and its id reaches the path only through
                          // id_path's encoding.
                          return get_and_render(cli, {"projects.get", "Project"}, id_path(kProjectPrefix, c.args.id),
                                                {});
                        },
                        [&](const P::Update& c) -> Result<Output> {
                          auto body = update_body(c.args);
                          if (!body) return std::unexpected(body.error());
                          return patch_and_render(cli, {"projects.update", "Project"},
                                                  id_path(kProjectPrefix, c.args.id), std::move(*body));
                        },
                        [&](const P::Archive& c) -> Result<Output> {
                          auto body = confirm_body(c.args.confirm, c.args.agent);
                          if (!body) return std::unexpected(body.error());
                          // The archive path is the prefix, then the encoded id, then "/archive",
                          // and the request is sent as a POST.
                          return post_and_render(cli, {"projects.archive", "Project"},
                                                 id_path(kProjectPrefix, c.args.id, "/archive"), std::move(*body));
                        },
                    },
                    command.choice);
}

}  // namespace torv
