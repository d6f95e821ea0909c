/*
 * Subcommand table of tasks and the field tables of its seven commands. create and update list
 * their task fields row by row instead of flattening task_field_overrides_fields: create fills
 * status, priority and visibility as plain strings with defaults, and update has no visibility
 * row. Every write command ends by flattening agent_write_fields into the record's agent member,
 * while list and get take no write context.
 */
#include "cli/tasks.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

std::span<const Field<TaskCreateArgs>> task_create_fields() {
  using R = TaskCreateArgs;
  static constexpr Field<R> rows[] = {
      words("title", "TITLE", &R::title, "Task title."),
      optional_text("description", "TEXT", &R::description),
      text_with_default("status", "STATUS", &R::status, "backlog"),
      text_with_default("priority", "PRIORITY", &R::priority, "normal"),
      optional_text("project_id", "PROJECT_ID", &R::project_id),
      optional_text("due_at", "ISO_TIMESTAMP", &R::due_at),
      optional_text("start_at", "ISO_TIMESTAMP", &R::start_at),
      optional_text("timezone", "TZ", &R::timezone),
      optional_text("recurrence", "RRULE_OR_JSON", &R::recurrence),
      optional_text("assignee_user_id", "USER_ID", &R::assignee_user_id),
      text_with_default("visibility", "VISIBILITY", &R::visibility, "private"),
      optional_text("stale_at", "ISO_TIMESTAMP", &R::stale_at),
      repeated_text("tags", "TAG", &R::tags).named("tag"),
      optional_text("source_type", "TYPE", &R::source_type),
      optional_text("source_id", "ID", &R::source_id),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<TaskListArgs>> task_list_fields() {
  using R = TaskListArgs;
  static constexpr Field<R> rows[] = {
      repeated_text("status", "STATUS", &R::status),
      optional_text("due_before", "ISO_TIMESTAMP", &R::due_before),
      optional_text("due_after", "ISO_TIMESTAMP", &R::due_after),
      optional_text("stale_before", "ISO_TIMESTAMP", &R::stale_before),
      optional_text("project_id", "PROJECT_ID", &R::project_id),
      optional_text("assignee_user_id", "USER_ID", &R::assignee_user_id),
      repeated_text("tags", "TAG", &R::tags).named("tag"),
      unsigned_count("limit", "N", &R::limit, "50"),
      unsigned_count("offset", "N", &R::offset, "0"),
  };
  return rows;
}

std::span<const Field<TaskUpdateArgs>> task_update_fields() {
  using R = TaskUpdateArgs;
  // The id comes first as a positional. Every other task field is optional, so an update can name
  // only the fields it changes.
  static constexpr Field<R> rows[] = {
      positional("id", "TASK_ID", &R::id),
      optional_text("title", "TITLE", &R::title),
      optional_text("description", "TEXT", &R::description),
      optional_text("status", "STATUS", &R::status),
      optional_text("priority", "PRIORITY", &R::priority),
      optional_text("project_id", "PROJECT_ID", &R::project_id),
      optional_text("due_at", "ISO_TIMESTAMP", &R::due_at),
      optional_text("start_at", "ISO_TIMESTAMP", &R::start_at),
      optional_text("timezone", "TZ", &R::timezone),
      optional_text("recurrence", "RRULE_OR_JSON", &R::recurrence),
      optional_text("assignee_user_id", "USER_ID", &R::assignee_user_id),
      optional_text("stale_at", "ISO_TIMESTAMP", &R::stale_at),
      repeated_text("tags", "TAG", &R::tags).named("tag"),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<TaskCompleteArgs>> task_complete_fields() {
  using R = TaskCompleteArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "TASK_ID", &R::id),
      optional_text("note", "TEXT", &R::note),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<TaskDelegateArgs>> task_delegate_fields() {
  using R = TaskDelegateArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "TASK_ID", &R::id),
      optional_text("to_agent", "AGENT_ID", &R::to_agent),
      optional_text("to_user", "USER_ID", &R::to_user),
      optional_text("to_contact", "CONTACT_ID", &R::to_contact),
      optional_text("note", "TEXT", &R::note),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<TaskAttachSourceArgs>> task_attach_source_fields() {
  using R = TaskAttachSourceArgs;
  // source_type and source_id are required. span_start and span_end are read as signed integers
  // into std::optional<std::int64_t> members, so leaving one out is not the same as passing 0.
  static constexpr Field<R> rows[] = {
      positional("id", "TASK_ID", &R::id),
      required_text("source_type", "TYPE", &R::source_type),
      required_text("source_id", "ID", &R::source_id),
      signed_integer("span_start", "N", &R::span_start),
      signed_integer("span_end", "N", &R::span_end),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

}  // namespace

std::span<const SubcommandRow<TaskCommands>> task_command_rows() {
  using S = TaskCommands;
  // The rows follow the order of the TaskCommands variant. get reuses status_get_fields for its
  // positional id.
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Create, task_create_fields>("create", "Create an assistant task."),
      subcommand<S, S::List, task_list_fields>("list", "List assistant tasks."),
      subcommand<S, S::Get, status_get_fields>("get", "Fetch an assistant task."),
      subcommand<S, S::Update, task_update_fields>("update", "Update an assistant task."),
      subcommand<S, S::Complete, task_complete_fields>("complete", "Complete an assistant task."),
      subcommand<S, S::Delegate, task_delegate_fields>("delegate", "Delegate an assistant task."),
      subcommand<S, S::AttachSource, task_attach_source_fields>("attach-source",
                                                                "Attach a source reference to a task."),
  };
  return rows;
}

}  // namespace torv::cli
