/*
 * Typed argument tables for the projects subcommands. Each row pairs a declared argument with the
 * record member it fills. project_command_rows maps each subcommand name to its ProjectCommands
 * alternative and table, so one set of rows both declares the grammar and reads matches back.
 */
#include "cli/projects.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

std::span<const Field<ProjectCreateArgs>> project_create_fields() {
  using R = ProjectCreateArgs;
  // Every loose positional word goes into title in order. Status and visibility fall back to
  // "active" and "private". The tag row keeps the id tags, which the reader uses.
  // agent_write_fields declares and reads the agent group at this position.
  static constexpr Field<R> rows[] = {
      words("title", "TITLE", &R::title),
      optional_text("summary", "TEXT", &R::summary),
      text_with_default("status", "STATUS", &R::status, "active"),
      text_with_default("visibility", "VISIBILITY", &R::visibility, "private"),
      repeated_text("tags", "TAG", &R::tags).named("tag"),
      optional_text("source_type", "TYPE", &R::source_type),
      optional_text("source_id", "ID", &R::source_id),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<ProjectListArgs>> project_list_fields() {
  using R = ProjectListArgs;
  // An absent include_archived reads as false. limit and offset default to 50 and 0.
  static constexpr Field<R> rows[] = {
      repeated_text("status", "STATUS", &R::status), repeated_text("visibility", "VISIBILITY", &R::visibility),
      optional_text("query", "TEXT", &R::query),     flag("include_archived", &R::include_archived),
      unsigned_count("limit", "N", &R::limit, "50"), unsigned_count("offset", "N", &R::offset, "0"),
  };
  return rows;
}

std::span<const Field<ProjectUpdateArgs>> project_update_fields() {
  using R = ProjectUpdateArgs;
  // Only id is required. Every omitted field reads as nullopt, or as an empty tags vector.
  static constexpr Field<R> rows[] = {
      positional("id", "PROJECT_ID", &R::id),
      optional_text("title", "TITLE", &R::title),
      optional_text("summary", "TEXT", &R::summary),
      optional_text("status", "STATUS", &R::status),
      optional_text("visibility", "VISIBILITY", &R::visibility),
      repeated_text("tags", "TAG", &R::tags).named("tag"),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<ProjectArchiveArgs>> project_archive_fields() {
  // The shared id-and-confirm table, built for this record with PROJECT_ID as the value name.
  // Keeping it static constexpr keeps the returned span valid.
  static constexpr auto rows = id_confirm_write_fields<ProjectArchiveArgs>("PROJECT_ID");
  return rows;
}

}  // namespace

std::span<const SubcommandRow<ProjectCommands>> project_command_rows() {
  using S = ProjectCommands;
  // Get reuses status_get_fields, whose record is StatusGetArgs. subcommand static_asserts that
  // each table matches the args of its alternative.
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Create, project_create_fields>("create", "Create a canonical project."),
      subcommand<S, S::List, project_list_fields>("list", "List canonical projects."),
      subcommand<S, S::Get, status_get_fields>("get", "Fetch a canonical project."),
      subcommand<S, S::Update, project_update_fields>("update", "Update a canonical project."),
      subcommand<S, S::Archive, project_archive_fields>("archive", "Archive a canonical project."),
  };
  return rows;
}

}  // namespace torv::cli
