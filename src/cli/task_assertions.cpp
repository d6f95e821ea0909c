#include "cli/task_assertions.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {

template <>
std::span<const Field<TaskAssertionListArgs>> record_fields<TaskAssertionListArgs>() {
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

template <>
std::span<const Field<TaskAssertionConfirmArgs>> record_fields<TaskAssertionConfirmArgs>() {
  using R = TaskAssertionConfirmArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      flatten(&R::overrides),
      optional_text("reason", "TEXT", &R::reason),
      optional_text("note", "TEXT", &R::note),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<TaskAssertionDenyArgs>> record_fields<TaskAssertionDenyArgs>() {
  using R = TaskAssertionDenyArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      optional_text("reason", "TEXT", &R::reason),
      optional_text("note", "TEXT", &R::note),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<TaskAssertionMergeArgs>> record_fields<TaskAssertionMergeArgs>() {
  using R = TaskAssertionMergeArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      // Declared and read before the overrides, which skip their own task_id,
      // so the value lands in the merge target.
      required_text("task_id", "TASK_ID", &R::task_id),
      flatten(&R::overrides).skipping("task_id"),
      optional_text("reason", "TEXT", &R::reason),
      optional_text("note", "TEXT", &R::note),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<TaskAssertionDelegateArgs>> record_fields<TaskAssertionDelegateArgs>() {
  static constexpr auto rows = delegate_review_fields<TaskAssertionDelegateArgs>();
  return rows;
}

template <>
std::span<const Field<TaskAssertionAttachProjectArgs>> record_fields<TaskAssertionAttachProjectArgs>() {
  using R = TaskAssertionAttachProjectArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      optional_text("project_id", "PROJECT_ID", &R::project_id),
      optional_text("project_assertion_id", "ASSERTION_ID", &R::project_assertion_id),
      flag("clear", &R::clear),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<TaskAssertionBulkReviewArgs>> record_fields<TaskAssertionBulkReviewArgs>() {
  using R = TaskAssertionBulkReviewArgs;
  static constexpr Field<R> rows[] = {
      optional_path("input", "PATH", &R::input),
      flag("stdin", &R::stdin),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const SubcommandRow<TaskAssertionCommands>> subcommand_rows<TaskAssertionCommands>() {
  using S = TaskAssertionCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::List>("list", "List task assertions awaiting or past review."),
      subcommand<S, S::Get>("get", "Fetch a task assertion."),
      subcommand<S, S::Confirm>("confirm", "Confirm a task assertion as a new canonical task."),
      subcommand<S, S::Deny>("deny", "Deny a task assertion."),
      subcommand<S, S::Merge>("merge", "Merge a task assertion into an existing task."),
      subcommand<S, S::Delegate>("delegate", "Delegate task assertion review."),
      subcommand<S, S::AttachProject>("attach-project", "Attach a task assertion to a project or project assertion."),
      subcommand<S, S::BulkReview>("bulk-review", "Apply several task assertion review actions in one request."),
  };
  return rows;
}

}  // namespace torv::cli
