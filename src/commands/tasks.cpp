/*
 * Runs the tasks subcommands against the tasks endpoints. Create posts a full body to the
 * collection and list sends a GET with filter pairs. Get reads one task, update patches it, and
 * complete, delegate and attach-source post to sub-paths under the task id. Bodies are built field
 * by field. Apart from the limit check in list and the target check in delegate, only the agent
 * write fields can fail while a body is built, and that error is returned before any request.
 */
#include "commands/tasks.hpp"

#include <utility>

#include "cli/global_options.hpp"
#include "cli/tasks.hpp"
#include "commands/payload.hpp"
#include "commands/request.hpp"
#include "runtime/overloaded.hpp"

namespace torv {
namespace {

// The bare collection path serves create and list. The slash-ended prefix below is joined with an
// id, and an optional suffix, by id_path.
constexpr std::string_view kTasks = "/api/cli/tasks";
constexpr std::string_view kTaskPrefix = "/api/cli/tasks/";
constexpr OutputName kTask{"tasks.get", "Task"};

Result<Output> create_task(const GlobalOptions& cli, const TaskCreateArgs& a) {
  Json body = Json::object();
  // joined_words turns a.title into the single title string.
  body["title"] = joined_words(a.title);
  insert_optional_string(body, "description", a.description);
  // Status, priority and visibility are always sent in create, whereas the fields passed to
  // insert_optional_string are added only through that helper.
  body["status"] = a.status;
  body["priority"] = a.priority;
  insert_optional_string(body, "project_id", a.project_id);
  insert_optional_string(body, "due_at", a.due_at);
  insert_optional_string(body, "start_at", a.start_at);
  insert_optional_string(body, "timezone", a.timezone);
  insert_optional_string(body, "recurrence", a.recurrence);
  insert_optional_string(body, "assignee_user_id", a.assignee_user_id);
  body["visibility"] = a.visibility;
  insert_optional_string(body, "stale_at", a.stale_at);
  if (auto ok = insert_agent_write_fields(body, a.agent); !ok) return std::unexpected(ok.error());
  // Tags pass through normalize_tags before insert_tags adds them.
  insert_tags(body, normalize_tags(a.tags));
  insert_optional_string(body, "source_type", a.source_type);
  insert_optional_string(body, "source_id", a.source_id);
  return post_and_render(cli, {"tasks.create", "Task"}, kTasks, std::move(body));
}

Result<Output> list_tasks(const GlobalOptions& cli, const TaskListArgs& a) {
  if (auto ok = require_limit(a.limit); !ok) return std::unexpected(ok.error());
  QueryPairs pairs;
  // Status may repeat and adds one pair per value; tags are added by push_tags_query rather than
  // pair by pair here.
  push_repeated_query(pairs, "status", a.status);
  push_optional_query(pairs, "due_before", a.due_before);
  push_optional_query(pairs, "due_after", a.due_after);
  push_optional_query(pairs, "stale_before", a.stale_before);
  push_optional_query(pairs, "project_id", a.project_id);
  push_optional_query(pairs, "assignee_user_id", a.assignee_user_id);
  push_tags_query(pairs, a.tags);
  push_count_query(pairs, "limit", a.limit);
  push_count_query(pairs, "offset", a.offset);
  return get_and_render(cli, {"tasks.list", "Tasks"}, kTasks, pairs);
}

Result<Output> update_task(const GlobalOptions& cli, const TaskUpdateArgs& a) {
  Json body = Json::object();
  // Every field in update goes through insert_optional_string, status and priority included, so
  // the PATCH body carries only what that helper adds.
  insert_optional_string(body, "title", a.title);
  insert_optional_string(body, "description", a.description);
  insert_optional_string(body, "status", a.status);
  insert_optional_string(body, "priority", a.priority);
  insert_optional_string(body, "project_id", a.project_id);
  insert_optional_string(body, "due_at", a.due_at);
  insert_optional_string(body, "start_at", a.start_at);
  insert_optional_string(body, "timezone", a.timezone);
  insert_optional_string(body, "recurrence", a.recurrence);
  insert_optional_string(body, "assignee_user_id", a.assignee_user_id);
  insert_optional_string(body, "stale_at", a.stale_at);
  insert_tags(body, normalize_tags(a.tags));
  // The agent fields are added after the tags here, and their failure stops the update before the
  // PATCH is sent.
  if (auto ok = insert_agent_write_fields(body, a.agent); !ok) return std::unexpected(ok.error());
  return patch_and_render(cli, {"tasks.update", "Task"}, id_path(kTaskPrefix, a.id), std::move(body));
}

Result<Output> complete_task(const GlobalOptions& cli, const TaskCompleteArgs& a) {
  Json body = Json::object();
  // Complete sends only an optional note plus the agent fields, posted to the task's /complete
  // path.
  insert_optional_string(body, "note", a.note);
  if (auto ok = insert_agent_write_fields(body, a.agent); !ok) return std::unexpected(ok.error());
  return post_and_render(cli, {"tasks.complete", "Task"}, id_path(kTaskPrefix, a.id, "/complete"), std::move(body));
}

Result<Output> delegate_task(const GlobalOptions& cli, const TaskDelegateArgs& a) {
  // Presence, not content: a blank target passes and is then left out.
  const bool has_target = a.to_agent || a.to_user || a.to_contact;
  // Any one of the three targets satisfies the check; several may be sent together.
  if (auto ok = require(has_target, "tasks delegate requires --to-agent, --to-user, or --to-contact."); !ok)
    return std::unexpected(ok.error());
  Json body = Json::object();
  insert_optional_string(body, "to_agent", a.to_agent);
  insert_optional_string(body, "to_user", a.to_user);
  insert_optional_string(body, "to_contact", a.to_contact);
  insert_optional_string(body, "note", a.note);
  if (auto ok = insert_agent_write_fields(body, a.agent); !ok) return std::unexpected(ok.error());
  return post_and_render(cli, {"tasks.delegate", "Task"}, id_path(kTaskPrefix, a.id, "/delegate"), std::move(body));
}

Result<Output> attach_task_source(const GlobalOptions& cli, const TaskAttachSourceArgs& a) {
  Json body = Json::object();
  body["source_type"] = a.source_type;
  body["source_id"] = a.source_id;
  // Each span bound is sent only when given, so either may appear without the other.
  if (a.span_start) body["span_start"] = *a.span_start;
  if (a.span_end) body["span_end"] = *a.span_end;
  if (auto ok = insert_agent_write_fields(body, a.agent); !ok) return std::unexpected(ok.error());
  // Attach-source posts to /sources under the task id, with the source fields always present.
  return post_and_render(cli, {"tasks.attach_source", "Task"}, id_path(kTaskPrefix, a.id, "/sources"), std::move(body));
}

}  // namespace

Result<Output> run_tasks(const GlobalOptions& cli, const TaskCommands& command) {
  using C = TaskCommands;
  // Each variant alternative maps to one handler; get is the only one built inline, with no query
  // pairs.
  return std::visit(
      Overloaded{
          [&](const C::Create& c) { return create_task(cli, c.args); },
          [&](const C::List& c) { return list_tasks(cli, c.args); },
          [&](const C::Get& c) { return get_and_render(cli, kTask, id_path(kTaskPrefix, c.args.id), QueryPairs{}); },
          [&](const C::Update& c) { return update_task(cli, c.args); },
          [&](const C::Complete& c) { return complete_task(cli, c.args); },
          [&](const C::Delegate& c) { return delegate_task(cli, c.args); },
          [&](const C::AttachSource& c) { return attach_task_source(cli, c.args); },
      },
      command.choice);
}

}  // namespace torv
