/*
 * Builds the root command from the global option table and the top-level subcommand table, then
 * parses arguments into a Cli. parse_cli declares the grammar, parses matches, moves out the
 * secret argument bytes, reads the globals, then walks the subcommand tree. The first failure is
 * returned unchanged. Because the tables are static constexpr, building and reading use identical
 * rows.
 */
#include "cli/root.hpp"

#include "cli/shared_args_grammar.hpp"
#include "runtime/settings.hpp"
#include "runtime/url_text.hpp"

namespace torv::cli {

// Gives the output choice its value names. read_enum turns the chosen index back into an
// OutputMode by position, so the names must follow enumerator order.
template <>
struct ChoiceNames<OutputMode> {
  static constexpr const auto& names = kOutputModeNames;
};

std::span<const Field<GlobalOptions>> global_option_fields() {
  using G = GlobalOptions;
  // api_url may come from TORV_API_URL and otherwise falls back to kDefaultApiUrl; only its
  // password part is marked secret. config is a path with a default, made non-required by the
  // trailing optional(). The token is secret as a whole value, and its env value is flagged
  // hide_value. --json conflicts with --output.
  static constexpr Field<G> rows[] = {
      text_with_default("api_url", "URL", &G::api_url, kDefaultApiUrl, "Base URL for the Torvane portal or API.")
          .env("TORV_API_URL")
          .secret(password_of)
          .global(),
      optional_text("velt_id", "UUID", &G::velt_id, "Velt context for commands that operate inside a velt.")
          .env("TORV_VELT_ID")
          .global(),
      text_with_default("profile", "NAME", &G::profile, "default", "Named local profile.").global(),
      required_path("config", "PATH", &G::config, "Config file path.")
          .defaults_to(kDefaultConfigPath)
          .env("TORV_CONFIG")
          .global()
          .optional(),
      optional_text("token", "TOKEN", &G::token, "Use a bearer token for this invocation without writing it.")
          .env("TORV_TOKEN", /*hide_value=*/true)
          .secret()
          .global(),
      choice<&G::output>("output", "MODE",
                         "Select human, JSON, or newline-delimited JSON output. Defaults to JSON in agent mode and "
                         "human in interactive terminals.")
          .global(),
      flag("json", &G::json, "Alias for --output json.").conflicts_with("output").global(),
      flag("no_color", &G::no_color, "Disable ANSI styling in human output.").global(),
      flag("quiet", &G::quiet, "Suppress non-essential human output.").global(),
      flag("verbose", &G::verbose, "Include safe debug context in human errors and traces.").global(),
  };
  return rows;
}

std::span<const SubcommandRow<Commands>> command_rows() {
  using C = Commands;
  // Groups such as auth point to their own command-row tables, while search and ask are leaves
  // read from a field table. Version is a bare leaf with no table. The subcommands are declared in
  // row order.
  static constexpr SubcommandRow<C> rows[] = {
      subcommand<C, C::Auth, auth_command_rows>("auth", "Inspect or update local authentication state."),
      subcommand<C, C::Jobs, job_command_rows>("jobs", "Inspect queued or completed jobs."),
      subcommand<C, C::Capture, capture_command_rows>("capture", "Inspect capture processing state."),
      subcommand<C, C::Search, search_fields>("search", "Search velt knowledge."),
      subcommand<C, C::Ask, ask_fields>("ask", "Ask a question against the active velt."),
      subcommand<C, C::Topics, topic_command_rows>("topics", "Retrieve topic-linked knowledge and activity."),
      subcommand<C, C::Projects, project_command_rows>("projects", "Manage canonical projects."),
      subcommand<C, C::Assertions, assertion_command_rows>("assertions",
                                                           "Review inferred canonical record assertions."),
      subcommand<C, C::TaskAssertions, task_assertion_command_rows>("task-assertions",
                                                                    "Review inferred assistant task assertions."),
      subcommand<C, C::Tasks, task_command_rows>("tasks", "Manage executive assistant tasks."),
      subcommand<C, C::Reminders, reminder_command_rows>("reminders", "Manage executive assistant reminders."),
      subcommand<C, C::Contacts, contact_command_rows>("contacts", "Manage executive assistant contacts."),
      subcommand<C, C::Preferences, preference_command_rows>("preferences", "Manage executive assistant preferences."),
      subcommand<C, C::Briefs, brief_command_rows>("briefs", "Generate executive assistant briefs."),
      subcommand<C, C::Calendar, calendar_command_rows>("calendar", "Manage near-term calendar event context."),
      subcommand<C, C::SourceLinks, source_link_command_rows>("source-links", "Manage canonical provenance links."),
      subcommand<C, C::Version>("version", "Print CLI version information."),
  };
  return rows;
}

}  // namespace torv::cli

namespace torv {

cli::CommandDecl build_root_command() {
  cli::CommandDecl root;
  root.name = kBinaryName;
  root.about = "Torvane command line interface.";
  root.long_about = "Torvane command line interface for humans, scripts, and agents.";
  cli::declare_record(root, cli::global_option_fields());
  cli::declare_subcommands(root, cli::command_rows());
  // A bare invocation has no command to read, so a subcommand is required and help_when_empty is
  // set.
  root.subcommand_required = true;
  root.help_when_empty = true;
  return root;
}

// Rebuilds the grammar on every call. It fails with the parser's error, a missing required value,
// or a missing or unknown subcommand.
std::expected<Cli, cli::ParseError> parse_cli(std::span<const std::string> args) {
  const cli::CommandDecl root = build_root_command();
  auto matches = cli::parse_command_line(root, kVersion, args);
  if (!matches) return std::unexpected(std::move(matches.error()));
  // Secret bytes are moved out of the matches before any record is read, and end up in
  // cli.secret_arguments.
  std::vector<cli::ArgumentBytes> secret_arguments = matches->take_secret_arguments();
  // Globals are read from the root matches before descending into the chosen subcommand.
  auto globals = cli::read_record(*matches, cli::global_option_fields());
  if (!globals) return std::unexpected(std::move(globals.error()));
  auto command = cli::read_subcommands(*matches, cli::command_rows());
  if (!command) return std::unexpected(std::move(command.error()));
  Cli cli;
  // Cli derives from GlobalOptions, so the globals that were read are assigned to its base part.
  static_cast<GlobalOptions&>(cli) = std::move(*globals);
  cli.command = std::move(*command);
  cli.secret_arguments = std::move(secret_arguments);
  return cli;
}

}  // namespace torv
