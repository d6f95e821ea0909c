#include "cli/assertions.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {

template <>
std::span<const Field<AssertionListArgs>> record_fields<AssertionListArgs>() {
  using R = AssertionListArgs;
  static constexpr Field<R> rows[] = {
      text_with_default("kind", "KIND", &R::kind, "project"),
      repeated_text("status", "STATUS", &R::status),
      optional_text("project_id", "PROJECT_ID", &R::project_id),
      unsigned_count("limit", "N", &R::limit, "50"),
      unsigned_count("offset", "N", &R::offset, "0"),
  };
  return rows;
}

template <>
std::span<const Field<AssertionConfirmArgs>> record_fields<AssertionConfirmArgs>() {
  using R = AssertionConfirmArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      optional_text("project_id", "PROJECT_ID", &R::project_id),
      optional_text("title", "TITLE", &R::title),
      optional_text("summary", "TEXT", &R::summary),
      optional_text("status", "STATUS", &R::status),
      optional_text("visibility", "VISIBILITY", &R::visibility),
      optional_text("reason", "TEXT", &R::reason),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<AssertionDenyArgs>> record_fields<AssertionDenyArgs>() {
  using R = AssertionDenyArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      optional_text("reason", "TEXT", &R::reason),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<AssertionMergeArgs>> record_fields<AssertionMergeArgs>() {
  using R = AssertionMergeArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      required_text("target_project_id", "PROJECT_ID", &R::target_project_id),
      text_with_default("merge_mode", "MODE", &R::merge_mode, "attach_only"),
      optional_text("title", "TITLE", &R::title),
      optional_text("summary", "TEXT", &R::summary),
      optional_text("status", "STATUS", &R::status),
      optional_text("visibility", "VISIBILITY", &R::visibility),
      optional_text("reason", "TEXT", &R::reason),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<AssertionDelegateArgs>> record_fields<AssertionDelegateArgs>() {
  static constexpr auto rows = delegate_review_fields<AssertionDelegateArgs>();
  return rows;
}

template <>
std::span<const SubcommandRow<AssertionCommands>> subcommand_rows<AssertionCommands>() {
  using S = AssertionCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::List>("list", "List assertions awaiting or past review."),
      subcommand<S, S::Get>("get", "Fetch an assertion."),
      subcommand<S, S::Confirm>("confirm", "Confirm a project assertion as a new project."),
      subcommand<S, S::Deny>("deny", "Deny a project assertion."),
      subcommand<S, S::Merge>("merge", "Merge a project assertion into an existing project."),
      subcommand<S, S::Attach>("attach", "Attach a project assertion to an existing project."),
      subcommand<S, S::Delegate>("delegate", "Delegate assertion review."),
  };
  return rows;
}

}  // namespace torv::cli
