/*
 * Runs the `assertions` subcommands by visiting the parsed variant and handing each alternative to
 * a helper. Listing and single lookups become GET requests through get_and_render, with query
 * pairs or an encoded id in the path. The review actions build a JSON body and go through
 * post_review with the id, an action suffix and the acting agent. Every helper returns a Result,
 * and an error from a check or a request is passed on unchanged.
 */
#include "commands/assertions.hpp"

#include <utility>

#include "cli/assertions.hpp"
#include "cli/global_options.hpp"
#include "commands/payload.hpp"
#include "commands/request.hpp"
#include "runtime/overloaded.hpp"

namespace torv {
namespace {

// Ends in a slash because the encoded id is appended directly after it; the list path below has no
// trailing slash.
constexpr std::string_view kAssertionPrefix = "/api/cli/assertions/";
constexpr OutputName kAssertion{"assertions.get", "Assertion"};

Result<Output> list_assertions(const GlobalOptions& cli, const AssertionListArgs& a) {
  // A bad limit fails here, before any pair is built or any request is sent.
  if (auto ok = require_limit(a.limit); !ok) return std::unexpected(ok.error());
  QueryPairs pairs;
  // kind is always sent unchanged, even when empty, while project_id is trimmed and dropped when
  // blank. Limit and offset are always sent in decimal, so an offset of 0 still appears as "0".
  push_required_query(pairs, "kind", a.kind);
  push_repeated_query(pairs, "status", a.status);
  push_optional_query(pairs, "project_id", a.project_id);
  push_count_query(pairs, "limit", a.limit);
  push_count_query(pairs, "offset", a.offset);
  return get_and_render(cli, {"assertions.list", "Assertions"}, "/api/cli/assertions", pairs);
}

Result<Output> confirm_assertion(const GlobalOptions& cli, const AssertionConfirmArgs& a) {
  Json body = Json::object();
  insert_optional_string(body, "project_id", a.project_id);
  insert_optional_string(body, "title", a.title);
  insert_optional_string(body, "summary", a.summary);
  insert_optional_string(body, "status", a.status);
  insert_optional_string(body, "visibility", a.visibility);
  insert_optional_string(body, "reason", a.reason);
  return post_review(cli, "assertions.confirm", kAssertionPrefix, a.id, "/confirm", std::move(body), a.agent);
}

Result<Output> deny_assertion(const GlobalOptions& cli, const AssertionDenyArgs& a) {
  Json body = Json::object();
  insert_optional_string(body, "reason", a.reason);
  return post_review(cli, "assertions.deny", kAssertionPrefix, a.id, "/deny", std::move(body), a.agent);
}

// `merge` and `attach` differ only in the last path segment; both answer
// under the merge label.
Result<Output> merge_assertion(const GlobalOptions& cli, const AssertionMergeArgs& a, std::string_view action) {
  Json body = Json::object();
  // Target project and merge mode are always set, unlike the optional fields that follow.
  body["target_project_id"] = a.target_project_id;
  body["merge_mode"] = a.merge_mode;
  insert_optional_string(body, "title", a.title);
  insert_optional_string(body, "summary", a.summary);
  insert_optional_string(body, "status", a.status);
  insert_optional_string(body, "visibility", a.visibility);
  insert_optional_string(body, "reason", a.reason);
  return post_review(cli, "assertions.merge", kAssertionPrefix, a.id, action, std::move(body), a.agent);
}

Result<Output> delegate_assertion(const GlobalOptions& cli, const AssertionDelegateArgs& a) {
  Json body = Json::object();
  insert_optional_string(body, "to_agent", a.to_agent);
  insert_optional_string(body, "to_user", a.to_user);
  insert_optional_string(body, "note", a.note);
  return post_review(cli, "assertions.delegate", kAssertionPrefix, a.id, "/delegate", std::move(body), a.agent);
}

}  // namespace

// Merge and Attach share one helper and differ only in the action suffix; Get sends no query
// pairs.
Result<Output> run_assertions(const GlobalOptions& cli, const AssertionCommands& command) {
  using C = AssertionCommands;
  return std::visit(Overloaded{
                        [&](const C::List& c) { return list_assertions(cli, c.args); },
                        [&](const C::Get& c) {
                          return get_and_render(cli, kAssertion, id_path(kAssertionPrefix, c.args.id), QueryPairs{});
                        },
                        [&](const C::Confirm& c) { return confirm_assertion(cli, c.args); },
                        [&](const C::Deny& c) { return deny_assertion(cli, c.args); },
                        [&](const C::Merge& c) { return merge_assertion(cli, c.args, "/merge"); },
                        [&](const C::Attach& c) { return merge_assertion(cli, c.args, "/attach"); },
                        [&](const C::Delegate& c) { return delegate_assertion(cli, c.args); },
                    },
                    command.choice);
}

}  // namespace torv
