/*
 * Subcommand table of source-links and the field tables of its three commands. The field tables
 * sit in an anonymous namespace and are used in this file only by source_link_command_rows.
 */
#include "cli/source_links.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

std::span<const Field<SourceLinkAddArgs>> source_link_add_fields() {
  using R = SourceLinkAddArgs;
  static constexpr Field<R> rows[] = {
      required_text("target_type", "TYPE", &R::target_type),
      required_text("target_id", "ID", &R::target_id),
      required_text("source_type", "TYPE", &R::source_type),
      required_text("source_id", "ID", &R::source_id),
      optional_text("label", "LABEL", &R::label),
      optional_text("url", "URL", &R::url),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<SourceLinkListArgs>> source_link_list_fields() {
  using R = SourceLinkListArgs;
  static constexpr Field<R> rows[] = {
      optional_text("target_type", "TYPE", &R::target_type), optional_text("target_id", "ID", &R::target_id),
      flag("include_removed", &R::include_removed),          unsigned_count("limit", "N", &R::limit, "100"),
      unsigned_count("offset", "N", &R::offset, "0"),
  };
  return rows;
}

std::span<const Field<SourceLinkRemoveArgs>> source_link_remove_fields() {
  // The shared three-row shape: a positional id, a confirm flag and the write context. It requires
  // SourceLinkRemoveArgs to have id, confirm and agent members.
  static constexpr auto rows = id_confirm_write_fields<SourceLinkRemoveArgs>("SOURCE_LINK_ID");
  return rows;
}

}  // namespace

std::span<const SubcommandRow<SourceLinkCommands>> source_link_command_rows() {
  using S = SourceLinkCommands;
  // The rows list the alternatives in the same order as the SourceLinkCommands variant.
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Add, source_link_add_fields>("add", "Add a canonical source link."),
      subcommand<S, S::List, source_link_list_fields>("list", "List canonical source links."),
      subcommand<S, S::Remove, source_link_remove_fields>("remove", "Remove a canonical source link."),
  };
  return rows;
}

}  // namespace torv::cli
