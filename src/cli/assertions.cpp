/*
 * Builds the option tables of the `assertions` subcommands. Each table is a span over a
 * function-local `static constexpr` array of `Field` rows, so the array is built once at compile
 * time and the span stays valid after the call returns. `assertion_command_rows` ties each
 * subcommand name and help line to an alternative of `AssertionCommands` and to the function that
 * yields its fields.
 */
#include "cli/assertions.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

// `kind` defaults to "project", `limit` to "50" and `offset` to "0`", all given as text. `status`
// may be given several times and collects into the vector.
std::span<const Field<AssertionListArgs>> assertion_list_fields() {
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

std::span<const Field<AssertionConfirmArgs>> assertion_confirm_fields() {
  using R = AssertionConfirmArgs;
  // The `flatten` row takes the rows of `agent_write_fields` and fills them into the nested
  // `agent` member, so the shared agent options are not listed again here.
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),      optional_text("project_id", "PROJECT_ID", &R::project_id),
      optional_text("title", "TITLE", &R::title),    optional_text("summary", "TEXT", &R::summary),
      optional_text("status", "STATUS", &R::status), optional_text("visibility", "VISIBILITY", &R::visibility),
      optional_text("reason", "TEXT", &R::reason),   flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<AssertionDenyArgs>> assertion_deny_fields() {
  using R = AssertionDenyArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      optional_text("reason", "TEXT", &R::reason),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<AssertionMergeArgs>> assertion_merge_fields() {
  using R = AssertionMergeArgs;
  // `target_project_id` is required and `merge_mode` defaults to "attach_only". This one table
  // serves both `merge` and `attach`.
  static constexpr Field<R> rows[] = {
      positional("id", "ASSERTION_ID", &R::id),
      required_text("target_project_id", "PROJECT_ID", &R::target_project_id),
      text_with_default("merge_mode", "MODE", &R::merge_mode, "attach_only"),
      optional_text("title", "TITLE", &R::title),
      optional_text("summary", "TEXT", &R::summary),
      optional_text("status", "STATUS", &R::status),
      optional_text("visibility", "VISIBILITY", &R::visibility),
      optional_text("reason", "TEXT", &R::reason),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<AssertionDelegateArgs>> assertion_delegate_fields() {
  // The rows come from the shared `delegate_review_fields` template. Because `rows` is
  // `constexpr`, the template's table is evaluated at compile time, just like the hand-written
  // arrays.
  static constexpr auto rows = delegate_review_fields<AssertionDelegateArgs>();
  return rows;
}

}  // namespace

std::span<const SubcommandRow<AssertionCommands>> assertion_command_rows() {
  using S = AssertionCommands;
  // `merge` and `attach` share a field table but map to different alternatives, `S::Merge` and
  // `S::Attach`, so the parsed choice still tells them apart. `get` reuses `status_get_fields`.
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::List, assertion_list_fields>("list", "List assertions awaiting or past review."),
      subcommand<S, S::Get, status_get_fields>("get", "Fetch an assertion."),
      subcommand<S, S::Confirm, assertion_confirm_fields>("confirm", "Confirm a project assertion as a new project."),
      subcommand<S, S::Deny, assertion_deny_fields>("deny", "Deny a project assertion."),
      subcommand<S, S::Merge, assertion_merge_fields>("merge", "Merge a project assertion into an existing project."),
      subcommand<S, S::Attach, assertion_merge_fields>("attach", "Attach a project assertion to an existing project."),
      subcommand<S, S::Delegate, assertion_delegate_fields>("delegate", "Delegate assertion review."),
  };
  return rows;
}

}  // namespace torv::cli
