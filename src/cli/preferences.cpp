/*
 * Builds the argument tables of the seven preferences subcommands as static field rows, each row
 * binding an argument id and value name to a member of the matching args struct.
 * preference_command_rows ties each table to a PreferenceCommands alternative, a subcommand name
 * and a help line. The per-command tables live in an unnamed namespace and are reached only
 * through that row list. Get and evidence reuse status_get_fields, while set, confirm and revoke
 * splice in agent_write_fields.
 */
#include "cli/preferences.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

// Scope and key are the required rows. The defaulted texts string, need and append_evidence are
// why value_type, polarity and update_rule are plain strings in PreferenceSetArgs rather than
// optionals.
std::span<const Field<PreferenceSetArgs>> preference_set_fields() {
  using R = PreferenceSetArgs;
  // The array is static, so the span returned below keeps pointing at live storage after the call
  // returns.
  static constexpr Field<R> rows[] = {
      required_text("scope", "SCOPE", &R::scope),
      required_text("key", "KEY", &R::key),
      optional_text("value", "VALUE", &R::value),
      optional_text("value_json", "JSON", &R::value_json),
      text_with_default("value_type", "TYPE", &R::value_type, "string"),
      text_with_default("polarity", "POLARITY", &R::polarity, "need"),
      optional_text("enforcement", "ENFORCEMENT", &R::enforcement),
      optional_text("sensitivity", "SENSITIVITY", &R::sensitivity),
      repeated_text("surface", "SURFACE", &R::surface),
      repeated_text("applies_to_tools", "TOOL", &R::applies_to_tools),
      optional_text("status", "STATUS", &R::status),
      optional_text("confirmation_state", "STATE", &R::confirmation_state),
      decimal("confidence", "N", &R::confidence, "1"),
      optional_text("source_type", "TYPE", &R::source_type),
      optional_text("source_id", "ID", &R::source_id),
      text_with_default("update_rule", "RULE", &R::update_rule, "append_evidence"),
      optional_text("stale_at", "ISO_TIMESTAMP", &R::stale_at),
      repeated_text("conflicts_with", "PREFERENCE_ID", &R::conflicts_with),
      repeated_text("supersedes", "PREFERENCE_ID", &R::supersedes),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<PreferenceListArgs>> preference_list_fields() {
  using R = PreferenceListArgs;
  // The defaults "0" and "100" match the initializers of min_confidence and limit. Status is the
  // only filter that repeats; the others take one value each.
  static constexpr Field<R> rows[] = {
      optional_text("scope", "SCOPE", &R::scope),       optional_text("domain", "DOMAIN", &R::domain),
      optional_text("surface", "SURFACE", &R::surface), optional_text("tool", "TOOL", &R::tool),
      repeated_text("status", "STATUS", &R::status),    decimal("min_confidence", "N", &R::min_confidence, "0"),
      unsigned_count("limit", "N", &R::limit, "100"),
  };
  return rows;
}

std::span<const Field<PreferenceResolveArgs>> preference_resolve_fields() {
  using R = PreferenceResolveArgs;
  static constexpr Field<R> rows[] = {
      required_text("actor", "TYPE:ID", &R::actor),
      required_text("surface", "SURFACE", &R::surface),
      repeated_text("tools", "TOOL", &R::tools).named("tool"),
      optional_text("action", "ACTION", &R::action),
      repeated_text("targets", "TYPE:ID", &R::targets).named("target"),
      repeated_text("current_instruction_refs", "REF", &R::current_instruction_refs).named("current-instruction-ref"),
      flag("include_evidence", &R::include_evidence),
  };
  return rows;
}

std::span<const Field<PreferenceConfirmArgs>> preference_confirm_fields() {
  using R = PreferenceConfirmArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "PREFERENCE_ID", &R::id),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<PreferenceRevokeArgs>> preference_revoke_fields() {
  using R = PreferenceRevokeArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "PREFERENCE_ID", &R::id),
      optional_text("reason", "TEXT", &R::reason),
      flag("confirm", &R::confirm),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

}  // namespace

std::span<const SubcommandRow<PreferenceCommands>> preference_command_rows() {
  using S = PreferenceCommands;
  // Get and evidence share status_get_fields because both of their alternatives wrap
  // StatusGetArgs.
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Set, preference_set_fields>("set", "Set a scoped preference."),
      subcommand<S, S::List, preference_list_fields>("list", "List preferences."),
      subcommand<S, S::Resolve, preference_resolve_fields>(
          "resolve", "Resolve effective preferences for the current work context."),
      subcommand<S, S::Get, status_get_fields>("get", "Fetch a preference."),
      subcommand<S, S::Confirm, preference_confirm_fields>("confirm", "Confirm a preference."),
      subcommand<S, S::Revoke, preference_revoke_fields>("revoke", "Revoke a preference."),
      subcommand<S, S::Evidence, status_get_fields>("evidence", "List preference evidence."),
  };
  return rows;
}

}  // namespace torv::cli
