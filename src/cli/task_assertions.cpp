/*
 * Subcommand table of task-assertions and the field tables behind its eight commands. All but list
 * and get end by flattening agent_write_fields into the record's agent member. confirm and merge
 * also flatten a task override table into overrides, and delegate takes its rows from
 * delegate_review_fields.
 */
#include "cli/task_assertions.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

std::span<const Field<TaskAssertionListArgs>> task_assertion_list_fields() {
  using R = TaskAssertionListArgs;
  static constexpr Field<R> rows[] = {
      repeated_text("status", "STATUS", &R::status),
      optional_text("asserted_by", "ACTOR_ID", &R::asserted_by),
      optional_decimal("confidence_gte", "N", &R::confidence_gte),
      optional_text("project_id", "PROJECT_ID", &R::project_id),
      optional_text("project_assertion_id", "ASSERTION_ID", &R::project_assertion_id),
      optional_text("source_type", "TYPE", &R::source_type),
      optional_text("due_before", "ISO_TIMESTAMP", &R::due_before),
      unsigned_count("limit", "N", &R::limit, "50"),
      unsigned_count("offset", "N", &R::offset, "0"),
  };
  return rows;
}

std::span<const Field<TaskAssertionConfirmArgs>> task_assertion_confirm_fields() {
  using R = TaskAssertionConfirmArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),    flatten<&R::overrides, task_assertion_task_overrides_fields>(),
      optional_text("reason", "TEXT", &R::reason), optional_text("note", "TEXT", &R::note),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<TaskAssertionDenyArgs>> task_assertion_deny_fields() {
  using R = TaskAssertionDenyArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      optional_text("reason", "TEXT", &R::reason),
      optional_text("note", "TEXT", &R::note),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<TaskAssertionMergeArgs>> task_assertion_merge_fields() {
  using R = TaskAssertionMergeArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      // The merge target; the overrides are the task fields alone.
      required_text("task_id", "TASK_ID", &R::task_id),
      flatten<&R::overrides, task_field_overrides_fields>(),
      optional_text("reason", "TEXT", &R::reason),
      optional_text("note", "TEXT", &R::note),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<TaskAssertionDelegateArgs>> task_assertion_delegate_fields() {
  // delegate_review_fields builds a five-row std::array at compile time: the positional id,
  // to_agent, to_user, note and the flattened write context. The static keeps it alive for the
  // returned span.
  static constexpr auto rows = delegate_review_fields<TaskAssertionDelegateArgs>();
  return rows;
}

std::span<const Field<TaskAssertionAttachProjectArgs>> task_assertion_attach_project_fields() {
  using R = TaskAssertionAttachProjectArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      optional_text("project_id", "PROJECT_ID", &R::project_id),
      optional_text("project_assertion_id", "ASSERTION_ID", &R::project_assertion_id),
      flag("clear", &R::clear),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<TaskAssertionBulkReviewArgs>> task_assertion_bulk_review_fields() {
  using R = TaskAssertionBulkReviewArgs;
  static constexpr Field<R> rows[] = {
      optional_path("input", "PATH", &R::input),
      flag("stdin", &R::stdin),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

}  // namespace

std::span<const SubcommandRow<TaskAssertionCommands>> task_assertion_command_rows() {
  using S = TaskAssertionCommands;
  // The rows follow the order of the TaskAssertionCommands variant.
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::List, task_assertion_list_fields>("list", "List task assertions awaiting or past review."),
      subcommand<S, S::Get, status_get_fields>("get", "Fetch a task assertion."),
      subcommand<S, S::Confirm, task_assertion_confirm_fields>("confirm",
                                                               "Confirm a task assertion as a new canonical task."),
      subcommand<S, S::Deny, task_assertion_deny_fields>("deny", "Deny a task assertion."),
      subcommand<S, S::Merge, task_assertion_merge_fields>("merge", "Merge a task assertion into an existing task."),
      subcommand<S, S::Delegate, task_assertion_delegate_fields>("delegate", "Delegate task assertion review."),
      subcommand<S, S::AttachProject, task_assertion_attach_project_fields>(
          "attach-project", "Attach a task assertion to a project or project assertion."),
      subcommand<S, S::BulkReview, task_assertion_bulk_review_fields>(
          "bulk-review", "Apply several task assertion review actions in one request."),
  };
  return rows;
}

}  // namespace torv::cli
