/*
 * Field tables of the argument records that several commands share. Other tables take these whole
 * through flatten, as task_assertion_task_overrides_fields does with task_field_overrides_fields,
 * so a row added here shows up in every command that flattens that table. Each table is a
 * function-local static constexpr array, and the returned span points at that storage for the life
 * of the program.
 */
#include "cli/shared_args_grammar.hpp"

namespace torv::cli {

std::span<const Field<StatusGetArgs>> status_get_fields() {
  static constexpr Field<StatusGetArgs> rows[] = {
      positional("id", "ID", &StatusGetArgs::id, "Job or capture id to inspect."),
  };
  return rows;
}

std::span<const Field<AgentWriteArgs>> agent_write_fields() {
  static constexpr Field<AgentWriteArgs> rows[] = {
      optional_text("actor", "TYPE:ID", &AgentWriteArgs::actor, "Business actor, e.g. agent:tobble."),
      optional_text("idempotency_key", "KEY", &AgentWriteArgs::idempotency_key),
      optional_text("preference_snapshot_id", "ID", &AgentWriteArgs::preference_snapshot_id),
  };
  return rows;
}

std::span<const Field<TopicCommonArgs>> topic_common_fields() {
  using R = TopicCommonArgs;
  static constexpr Field<R> rows[] = {
      repeated_text("topics", "TOPIC", &R::topics, "Topic token to retrieve. May be repeated or comma-separated.")
          .named("topic")
          .short_name('t'),
      choice<&R::match_mode>("match_mode", "MODE", "Whether any or all provided topics must match.")
          .named("match")
          .defaults_to("any"),
      repeated_text("exclude_node_types", "TYPE", &R::exclude_node_types,
                    "Node type to exclude. May be repeated or comma-separated.")
          .named("exclude-node-type")
          .hidden_alias("exclude-node-types"),
      optional_text("since", "ISO_DATE", &R::since, "Start of topic activity window."),
      optional_text("until", "ISO_DATE", &R::until, "End of topic activity window."),
  };
  return rows;
}

std::span<const Field<TaskFieldOverridesArgs>> task_field_overrides_fields() {
  using R = TaskFieldOverridesArgs;
  static constexpr Field<R> rows[] = {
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
      optional_text("visibility", "VISIBILITY", &R::visibility),
      optional_text("stale_at", "ISO_TIMESTAMP", &R::stale_at),
      repeated_text("tags", "TAG", &R::tags).named("tag"),
  };
  return rows;
}

namespace {
// flatten is given this accessor instead of a member pointer. The task fields are a base class of
// the record, and no pointer to member can name a base subobject.
TaskFieldOverridesArgs& task_fields_of(TaskAssertionTaskOverridesArgs& overrides) { return overrides; }
}  // namespace

std::span<const Field<TaskAssertionTaskOverridesArgs>> task_assertion_task_overrides_fields() {
  using R = TaskAssertionTaskOverridesArgs;
  static constexpr Field<R> rows[] = {
      optional_text("task_id", "TASK_ID", &R::task_id),
      flatten<task_fields_of, task_field_overrides_fields>(),
  };
  return rows;
}

}  // namespace torv::cli
