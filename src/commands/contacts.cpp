/*
 * Runs the contacts commands by dispatching on nested variants. run_contacts picks the group
 * (people, orgs, links or open loops), and each group runner picks the command. Writes first build
 * a JSON body, then post it through post_built, which stops on a body error without sending. Reads
 * build query pairs and go through get_and_render. Every write body can carry the shared agent
 * write fields, so a malformed --actor fails the command before any request.
 */
#include "commands/contacts.hpp"

#include <utility>
#include <variant>

#include "cli/contacts.hpp"
#include "cli/global_options.hpp"
#include "commands/payload.hpp"
#include "commands/request.hpp"
#include "runtime/overloaded.hpp"

namespace torv {
namespace {

// The note and link paths put the contact id right under /api/cli/contacts/.
constexpr std::string_view kContactPrefix = "/api/cli/contacts/";

// People and orgs use the same list arguments; only people pass true, so --open-loops can reach
// the query only for people.
QueryPairs list_query(const ContactListArgs& a, bool send_open_loops) {
  QueryPairs pairs;
  push_optional_query(pairs, "query", a.query);
  if (send_open_loops) push_flag_query(pairs, "open_loops", a.open_loops);
  push_count_query(pairs, "limit", a.limit);
  push_count_query(pairs, "offset", a.offset);
  return pairs;
}

// "display_name" is filled from the name. Org and email are added only when not blank after
// trimming.
Result<Json> person_create_body(const ContactPersonCreateArgs& a) {
  Json body = Json::object();
  // The name is sent as given, without trimming, unlike the optional fields.
  body["display_name"] = a.name;
  insert_optional_string(body, "org", a.org);
  insert_optional_string(body, "email", a.email);
  if (auto aw = insert_agent_write_fields(body, a.agent); !aw) return std::unexpected(aw.error());
  return body;
}

// A given --source-id, even an empty one, becomes one source reference.
Result<Json> note_add_body(const ContactNoteAddArgs& a) {
  Json body = Json::object();
  body["body"] = a.body;
  // An id of n1 gives [{"type":"source_node","id":"n1"}]; without the option, "source_refs" is
  // left out.
  if (a.source_id) body["source_refs"] = Json::array({Json{{"type", "source_node"}, {"id", *a.source_id}}});
  // The agent write fields come last; a malformed --actor discards the body built so far.
  if (auto aw = insert_agent_write_fields(body, a.agent); !aw) return std::unexpected(aw.error());
  return body;
}

Result<Json> org_create_body(const ContactOrgCreateArgs& a) {
  Json body = Json::object();
  // The name is sent as given; the domain only when not blank.
  body["name"] = a.name;
  insert_optional_string(body, "domain", a.domain);
  if (auto aw = insert_agent_write_fields(body, a.agent); !aw) return std::unexpected(aw.error());
  return body;
}

Result<Json> link_add_body(const ContactLinkAddArgs& a) {
  Json body = Json::object();
  // The source type and id are sent as given, with no check here that they are non-empty.
  body["source_type"] = a.source_type;
  body["source_id"] = a.source_id;
  if (auto aw = insert_agent_write_fields(body, a.agent); !aw) return std::unexpected(aw.error());
  return body;
}

// The name and path reach post_and_render only when the body was built.
Result<Output> post_built(const GlobalOptions& cli, OutputName name, std::string_view path, Result<Json> body) {
  if (!body) return std::unexpected(body.error());
  return post_and_render(cli, name, path, std::move(*body));
}

Result<Output> run_note(const GlobalOptions& cli, const ContactNoteCommands& command) {
  using N = ContactNoteCommands;
  return std::visit(
      Overloaded{
          [&](const N::Add& c) {
            // The note goes to the contact path, not under people/, even though the command sits
            // in the people group.
            return post_built(cli, {"contacts.note.add", "Contact"}, id_path(kContactPrefix, c.args.id, "/notes"),
                              note_add_body(c.args));
          },
      },
      command.choice);
}

Result<Output> run_people(const GlobalOptions& cli, const ContactPeopleCommands& command) {
  using P = ContactPeopleCommands;
  return std::visit(Overloaded{
                        [&](const P::Create& c) {
                          return post_built(cli, {"contacts.people.create", "Person"}, "/api/cli/contacts/people",
                                            person_create_body(c.args));
                        },
                        [&](const P::List& c) {
                          // true lets --open-loops into the people list query.
                          return get_and_render(cli, {"contacts.people.list", "People"}, "/api/cli/contacts/people",
                                                list_query(c.args, true));
                        },
                        [&](const P::Get& c) {
                          // --include is sent only when given, unlike orgs get, which sends no
                          // query at all.
                          QueryPairs pairs;
                          push_optional_query(pairs, "include", c.args.include);
                          return get_and_render(cli, {"contacts.people.get", "Person"},
                                                id_path("/api/cli/contacts/people/", c.args.id), pairs);
                        },
                        [&](const P::Note& c) { return run_note(cli, c.command); },
                    },
                    command.choice);
}

// `orgs list` shares the people list record; its --open-loops is not sent.
Result<Output> run_orgs(const GlobalOptions& cli, const ContactOrgCommands& command) {
  using O = ContactOrgCommands;
  return std::visit(Overloaded{
                        [&](const O::Create& c) {
                          return post_built(cli, {"contacts.orgs.create", "Organization"}, "/api/cli/contacts/orgs",
                                            org_create_body(c.args));
                        },
                        [&](const O::List& c) {
                          // false keeps --open-loops out of the orgs list query.
                          return get_and_render(cli, {"contacts.orgs.list", "Organizations"}, "/api/cli/contacts/orgs",
                                                list_query(c.args, false));
                        },
                        [&](const O::Get& c) {
                          // The empty braces send no query pairs.
                          return get_and_render(cli, {"contacts.orgs.get", "Organization"},
                                                id_path("/api/cli/contacts/orgs/", c.args.id), {});
                        },
                    },
                    command.choice);
}

Result<Output> run_links(const GlobalOptions& cli, const ContactLinkCommands& command) {
  using L = ContactLinkCommands;
  return std::visit(
      Overloaded{
          [&](const L::Add& c) {
            // A link, like a note, is posted under the contact id rather than under people/ or
            // orgs/.
            return post_built(cli, {"contacts.links.add", "Contact"}, id_path(kContactPrefix, c.args.id, "/links"),
                              link_add_body(c.args));
          },
      },
      command.choice);
}

Result<Output> run_open_loops(const GlobalOptions& cli, const ContactOpenLoopCommands& command) {
  using L = ContactOpenLoopCommands;
  return std::visit(
      Overloaded{
          [&](const L::List& c) {
            QueryPairs pairs;
            // Each filter is optional, and both may be sent together.
            push_optional_query(pairs, "person", c.args.person);
            push_optional_query(pairs, "org", c.args.org);
            return get_and_render(cli, {"contacts.open_loops.list", "Open loops"}, "/api/cli/contacts/open-loops",
                                  pairs);
          },
      },
      command.choice);
}

}  // namespace

Result<Output> run_contacts(const GlobalOptions& cli, const ContactCommands& command) {
  using C = ContactCommands;
  // Each group carries its own nested command, which its runner dispatches again.
  return std::visit(Overloaded{
                        [&](const C::People& g) { return run_people(cli, g.command); },
                        [&](const C::Orgs& g) { return run_orgs(cli, g.command); },
                        [&](const C::Links& g) { return run_links(cli, g.command); },
                        [&](const C::OpenLoops& g) { return run_open_loops(cli, g.command); },
                    },
                    command.choice);
}

}  // namespace torv
