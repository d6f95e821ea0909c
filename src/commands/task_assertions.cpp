/*
 * Runs the task-assertions subcommands. List and get read through GET. The review actions
 * (confirm, deny, merge, delegate, attach-project) each build a small JSON body and hand it to
 * post_review together with the shared prefix, the assertion id and their own suffix. Bulk-review
 * reads one JSON document from stdin or a file, wraps it into a payload and posts it whole.
 * Argument checks run before any body is built, and each failure returns a usage error without
 * sending a request.
 */
#include "commands/task_assertions.hpp"

#include <unistd.h>

#include <utility>

#include "cli/global_options.hpp"
#include "cli/task_assertions.hpp"
#include "commands/payload.hpp"
#include "commands/request.hpp"
#include "runtime/config.hpp"
#include "runtime/input_file.hpp"
#include "runtime/overloaded.hpp"
#include "runtime/text.hpp"

namespace torv {
namespace {

// This is the prefix for every per-assertion path. Get joins it with the id, and each review
// action passes it to post_review with the id and its suffix.
constexpr std::string_view kAssertionPrefix = "/api/cli/task-assertions/";
constexpr OutputName kAssertion{"task_assertions.get", "Assertion"};

// The bulk review document, from standard input or the --input file.
Result<Json> read_bulk_review_document(const TaskAssertionBulkReviewArgs& a) {
  // With --stdin the path stays empty and is never read. bulk_review has already required exactly
  // one source, so *a.input is dereferenced only when --input was given.
  const std::string path = a.stdin ? std::string() : expand_tilde(*a.input);
  auto document = a.stdin ? read_json_document_from(STDIN_FILENO) : read_json_document(path);
  if (document) return std::move(*document);
  const DocumentError& error = document.error();
  // A parse failure is reported with the parser's reason alone. Any other failed step names its
  // source, either "stdin" or the path passed through lossy_utf8.
  if (error.step == DocumentError::Step::Parse)
    return std::unexpected(CliError::usage("Invalid JSON for bulk review: " + error.reason));
  const std::string source = a.stdin ? std::string("stdin") : lossy_utf8(path);
  return std::unexpected(CliError::usage("Failed to read " + source + ": " + error.reason));
}

// An array is the list of operations; an object must carry "operations"
// itself (whatever its value) and is sent whole.
Result<Json> bulk_review_payload(Json document) {
  // Example: the array [op1, op2] becomes {"operations": [op1, op2]}, with agent fields added
  // later by the caller.
  if (document.is_array()) {
    Json payload = Json::object();
    payload["operations"] = std::move(document);
    return payload;
  }
  // An object without "operations", or any scalar, falls through to the usage error below.
  if (document.is_object() && document.contains("operations")) return document;
  return std::unexpected(
      CliError::usage("Bulk review input must be a JSON array or an object with an operations field."));
}

Result<Output> bulk_review(const GlobalOptions& cli, const TaskAssertionBulkReviewArgs& a) {
  // Comparing presence with the flag enforces exactly one source: giving both or giving neither
  // yields false and a usage error.
  if (auto ok = require(a.input.has_value() != a.stdin,
                        "task-assertions bulk-review requires exactly one of --input or --stdin.");
      !ok)
    return std::unexpected(ok.error());
  // The document is read only after the source check, and a read error stops the command before
  // any payload exists.
  auto document = read_bulk_review_document(a);
  if (!document) return std::unexpected(document.error());
  auto payload = bulk_review_payload(std::move(*document));
  if (!payload) return std::unexpected(payload.error());
  // Options given with a value replace the document's own keys.
  if (auto ok = insert_agent_write_fields(*payload, a.agent); !ok) return std::unexpected(ok.error());
  return post_and_render(cli, {"task_assertions.bulk_review", "Assertions"}, "/api/cli/task-assertions/bulk-review",
                         std::move(*payload));
}

Result<Output> list_task_assertions(const GlobalOptions& cli, const TaskAssertionListArgs& a) {
  // The limit is checked first, so an invalid limit sends no request.
  if (auto ok = require_limit(a.limit); !ok) return std::unexpected(ok.error());
  QueryPairs pairs;
  // Status may repeat and adds one pair per value; the other filters are added only when given.
  push_repeated_query(pairs, "status", a.status);
  push_optional_query(pairs, "asserted_by", a.asserted_by);
  // The threshold is formatted in fixed notation by format_query_double, so 0.75 is sent as "0.75"
  // and never in exponent form.
  if (a.confidence_gte) push_required_query(pairs, "confidence_gte", format_query_double(*a.confidence_gte));
  push_optional_query(pairs, "project_id", a.project_id);
  push_optional_query(pairs, "project_assertion_id", a.project_assertion_id);
  push_optional_query(pairs, "source_type", a.source_type);
  push_optional_query(pairs, "due_before", a.due_before);
  push_count_query(pairs, "limit", a.limit);
  push_count_query(pairs, "offset", a.offset);
  return get_and_render(cli, {"task_assertions.list", "Assertions"}, "/api/cli/task-assertions", pairs);
}

Result<Output> confirm(const GlobalOptions& cli, const TaskAssertionConfirmArgs& a) {
  Json body = Json::object();
  // The promotion_overrides key is set only when the helper returns a value. Confirm passes true
  // here, where merge passes false.
  if (auto overrides = task_assertion_overrides_payload(a.overrides, true))
    body["promotion_overrides"] = std::move(*overrides);
  insert_optional_string(body, "reason", a.reason);
  insert_optional_string(body, "note", a.note);
  // The agent options go to post_review separately from the body built here.
  return post_review(cli, "task_assertions.confirm", kAssertionPrefix, a.id, "/confirm", std::move(body), a.agent);
}

Result<Output> deny(const GlobalOptions& cli, const TaskAssertionDenyArgs& a) {
  // Deny carries only the optional reason and note, so its body may be an empty object.
  Json body = Json::object();
  insert_optional_string(body, "reason", a.reason);
  insert_optional_string(body, "note", a.note);
  return post_review(cli, "task_assertions.deny", kAssertionPrefix, a.id, "/deny", std::move(body), a.agent);
}

Result<Output> merge(const GlobalOptions& cli, const TaskAssertionMergeArgs& a) {
  Json body = Json::object();
  body["task_id"] = a.task_id;  // the merge target, sent as given
  if (auto overrides = task_assertion_overrides_payload(a.overrides, false))
    body["merge_overrides"] = std::move(*overrides);
  insert_optional_string(body, "reason", a.reason);
  insert_optional_string(body, "note", a.note);
  return post_review(cli, "task_assertions.merge", kAssertionPrefix, a.id, "/merge", std::move(body), a.agent);
}

Result<Output> delegate(const GlobalOptions& cli, const TaskAssertionDelegateArgs& a) {
  // Presence, not content: a blank target passes and is then left out.
  if (auto ok = require(a.to_agent || a.to_user, "task-assertions delegate requires --to-agent or --to-user."); !ok)
    return std::unexpected(ok.error());
  Json body = Json::object();
  insert_optional_string(body, "to_agent", a.to_agent);
  insert_optional_string(body, "to_user", a.to_user);
  insert_optional_string(body, "note", a.note);
  return post_review(cli, "task_assertions.delegate", kAssertionPrefix, a.id, "/delegate", std::move(body), a.agent);
}

Result<Output> attach_project(const GlobalOptions& cli, const TaskAssertionAttachProjectArgs& a) {
  // Either project flag counts. The two checks below then allow exactly one mode: --clear alone,
  // or one or both project ids.
  const bool project_flag = a.project_id || a.project_assertion_id;
  if (auto ok = require(!(a.clear && project_flag),
                        "task-assertions attach-project does not allow --clear with project flags.");
      !ok)
    return std::unexpected(ok.error());
  if (auto ok = require(a.clear || project_flag,
                        "task-assertions attach-project requires --project-id, --project-assertion-id, or --clear.");
      !ok)
    return std::unexpected(ok.error());
  Json body = Json::object();
  // With --clear the body holds only clear: true; otherwise it holds whichever ids were given.
  if (a.clear) {
    body["clear"] = true;
  } else {
    insert_optional_string(body, "project_id", a.project_id);
    insert_optional_string(body, "project_assertion_id", a.project_assertion_id);
  }
  return post_review(cli, "task_assertions.attach_project", kAssertionPrefix, a.id, "/attach-project", std::move(body),
                     a.agent);
}

}  // namespace

Result<Output> run_task_assertions(const GlobalOptions& cli, const TaskAssertionCommands& command) {
  using C = TaskAssertionCommands;
  return std::visit(Overloaded{
                        [&](const C::List& c) { return list_task_assertions(cli, c.args); },
                        [&](const C::Get& c) {
                          // Get sends no query pairs and renders under kAssertion.
                          return get_and_render(cli, kAssertion, id_path(kAssertionPrefix, c.args.id), QueryPairs{});
                        },
                        [&](const C::Confirm& c) { return confirm(cli, c.args); },
                        [&](const C::Deny& c) { return deny(cli, c.args); },
                        [&](const C::Merge& c) { return merge(cli, c.args); },
                        [&](const C::Delegate& c) { return delegate(cli, c.args); },
                        [&](const C::AttachProject& c) { return attach_project(cli, c.args); },
                        [&](const C::BulkReview& c) { return bulk_review(cli, c.args); },
                    },
                    command.choice);
}

}  // namespace torv
