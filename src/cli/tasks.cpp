#include "cli/tasks.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {

template <>
std::span<const Field<TaskCreateArgs>> record_fields<TaskCreateArgs>() {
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
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<TaskListArgs>> record_fields<TaskListArgs>() {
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

template <>
std::span<const Field<TaskUpdateArgs>> record_fields<TaskUpdateArgs>() {
  using R = TaskUpdateArgs;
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
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<TaskCompleteArgs>> record_fields<TaskCompleteArgs>() {
  using R = TaskCompleteArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "TASK_ID", &R::id),
      optional_text("note", "TEXT", &R::note),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<TaskDelegateArgs>> record_fields<TaskDelegateArgs>() {
  using R = TaskDelegateArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "TASK_ID", &R::id),
      optional_text("to_agent", "AGENT_ID", &R::to_agent),
      optional_text("to_user", "USER_ID", &R::to_user),
      optional_text("to_contact", "CONTACT_ID", &R::to_contact),
      optional_text("note", "TEXT", &R::note),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<TaskAttachSourceArgs>> record_fields<TaskAttachSourceArgs>() {
  using R = TaskAttachSourceArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "TASK_ID", &R::id),
      required_text("source_type", "TYPE", &R::source_type),
      required_text("source_id", "ID", &R::source_id),
      signed_integer("span_start", "N", &R::span_start),
      signed_integer("span_end", "N", &R::span_end),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const SubcommandRow<TaskCommands>> subcommand_rows<TaskCommands>() {
  using S = TaskCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Create>("create", "Create an assistant task."),
      subcommand<S, S::List>("list", "List assistant tasks."),
      subcommand<S, S::Get>("get", "Fetch an assistant task."),
      subcommand<S, S::Update>("update", "Update an assistant task."),
      subcommand<S, S::Complete>("complete", "Complete an assistant task."),
      subcommand<S, S::Delegate>("delegate", "Delegate an assistant task."),
      subcommand<S, S::AttachSource>("attach-source", "Attach a source reference to a task."),
  };
  return rows;
}

}  // namespace torv::cli
