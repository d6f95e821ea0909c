/*
 * Runs the preferences commands: set, list, resolve, get, confirm, revoke and evidence. Set,
 * resolve, confirm and revoke build a body first and post it through post_built, which sends
 * nothing when the body failed. The other commands go through get_and_render, with query pairs or
 * none. The set body always carries scope, key, value, value_type, polarity, confidence,
 * source_refs and update_rule; the other set options appear only when not blank. Resolve sends no
 * agent write fields, and confirm sends nothing but them.
 */
#include "commands/preferences.hpp"

#include <cmath>
#include <utility>
#include <variant>

#include "cli/global_options.hpp"
#include "cli/preferences.hpp"
#include "commands/payload.hpp"
#include "commands/request.hpp"
#include "runtime/overloaded.hpp"
#include "runtime/text.hpp"

namespace torv {
namespace {

constexpr std::string_view kPreferences = "/api/cli/preferences";
// The form ending in a slash is the prefix that id_path puts ids under.
constexpr std::string_view kPreferencePrefix = "/api/cli/preferences/";

// "TYPE" or "TYPE:ID" split at the first colon; the parts are not trimmed.
Json scope_object(std::string_view scope_text) {
  // Only the whole text is trimmed, so " project : x " gives type "project " and id " x".
  const std::string scope = trimmed(scope_text);
  const auto colon = scope.find(':');
  // Without a colon there is no "id" member at all; "project:" gives an empty id.
  if (colon == std::string::npos) return Json{{"type", scope}};
  return Json{{"type", scope.substr(0, colon)}, {"id", scope.substr(colon + 1)}};
}

// --value-json wins when it is not blank; otherwise a non-blank --value as a string.
Result<Json> preference_value(const PreferenceSetArgs& a) {
  if (const auto json_text = non_empty_string(a.value_json)) {
    // Once --value-json is not blank it is parsed, and a parse failure is an error; it does not
    // fall back to --value.
    auto value = parse_json_document(*json_text);
    if (!value) return std::unexpected(CliError::usage("Invalid --value-json payload: " + value.error()));
    return std::move(*value);
  }
  // --value is always sent as a JSON string: --value 5 gives "5", not 5.
  if (const auto text = non_empty_string(a.value)) return Json(*text);
  return std::unexpected(CliError::usage("Specify either --value or --value-json for preferences set."));
}

void insert_repeated(Json& body, const char* key, const std::vector<std::string>& values) {
  auto collected = collect_repeated_values(values);
  // The key is left out when every piece was blank.
  if (!collected.empty()) body[key] = std::move(collected);
}

Result<Json> set_body(const PreferenceSetArgs& a) {
  Json source_refs = Json::array();
  // A source ref is added only when both type and id are given. Otherwise "source_refs" is still
  // sent, as an empty array.
  if (a.source_type && a.source_id) source_refs.push_back(Json{{"type", *a.source_type}, {"id", *a.source_id}});
  Json body = Json::object();
  body["scope"] = scope_object(a.scope);
  body["key"] = a.key;
  auto value = preference_value(a);
  // A bad value discards the body, even though scope and key are already set.
  if (!value) return std::unexpected(value.error());
  body["value"] = std::move(*value);
  // value_type, polarity and update_rule are sent as given, without trimming.
  body["value_type"] = a.value_type;
  body["polarity"] = a.polarity;
  insert_optional_string(body, "enforcement", a.enforcement);
  insert_optional_string(body, "sensitivity", a.sensitivity);
  insert_repeated(body, "surface", a.surface);
  insert_repeated(body, "applies_to_tools", a.applies_to_tools);
  insert_optional_string(body, "status", a.status);
  insert_optional_string(body, "confirmation_state", a.confirmation_state);
  // NaN and infinity cannot be written as JSON numbers, so they are sent as null.
  body["confidence"] = std::isfinite(a.confidence) ? Json(a.confidence) : Json(nullptr);
  body["source_refs"] = std::move(source_refs);
  body["update_rule"] = a.update_rule;
  insert_optional_string(body, "stale_at", a.stale_at);
  insert_repeated(body, "conflicts_with", a.conflicts_with);
  insert_repeated(body, "supersedes", a.supersedes);
  // The agent write fields come last; a malformed --actor fails the whole set.
  if (auto aw = insert_agent_write_fields(body, a.agent); !aw) return std::unexpected(aw.error());
  return body;
}

QueryPairs list_query(const PreferenceListArgs& a) {
  QueryPairs pairs;
  push_optional_query(pairs, "scope", a.scope);
  push_optional_query(pairs, "domain", a.domain);
  push_optional_query(pairs, "surface", a.surface);
  push_optional_query(pairs, "tool", a.tool);
  // Status may be repeated.
  push_repeated_query(pairs, "status", a.status);
  // min_confidence is always sent, in the text form that format_query_double gives it.
  push_required_query(pairs, "min_confidence", format_query_double(a.min_confidence));
  push_count_query(pairs, "limit", a.limit);
  return pairs;
}

// The actor is checked first, then each target in order; the first bad one ends it.
Result<Json> resolve_body(const PreferenceResolveArgs& a) {
  Json body = Json::object();
  // The actor is parsed as given, without the blank check, so an empty --actor fails with the
  // missing-colon message.
  auto actor = parse_actor_arg(a.actor);
  if (!actor) return std::unexpected(actor.error());
  body["actor"] = std::move(*actor);
  body["surface"] = a.surface;
  insert_repeated(body, "tools", a.tools);
  insert_optional_string(body, "action", a.action);
  Json targets = Json::array();
  for (const auto& text : a.targets) {
    auto target = parse_target_arg(text);
    if (!target) return std::unexpected(target.error());
    targets.push_back(std::move(*target));
  }
  // "targets" is left out when none were given.
  if (!targets.empty()) body["targets"] = std::move(targets);
  insert_repeated(body, "current_instruction_refs", a.current_instruction_refs);
  // include_evidence is always sent, true or false.
  body["include_evidence"] = a.include_evidence;
  return body;
}

// The body is taken by value, so each caller can hand over its own start.
Result<Json> write_context_body(Json body, const AgentWriteArgs& agent) {
  if (auto aw = insert_agent_write_fields(body, agent); !aw) return std::unexpected(aw.error());
  return body;
}

Result<Json> revoke_body(const PreferenceRevokeArgs& a) {
  Json body = Json::object();
  insert_optional_string(body, "reason", a.reason);
  // confirm is always sent, true or false.
  body["confirm"] = a.confirm;
  return write_context_body(std::move(body), a.agent);
}

// The name and path reach post_and_render only when the body was built.
Result<Output> post_built(const GlobalOptions& cli, OutputName name, std::string_view path, Result<Json> body) {
  if (!body) return std::unexpected(body.error());
  return post_and_render(cli, name, path, std::move(*body));
}

}  // namespace

Result<Output> run_preferences(const GlobalOptions& cli, const PreferenceCommands& command) {
  using P = PreferenceCommands;
  return std::visit(
      Overloaded{
          [&](const P::Set& c) {
            return post_built(cli, {"preferences.set", "Preference"}, kPreferences, set_body(c.args));
          },
          [&](const P::List& c) {
            return get_and_render(cli, {"preferences.list", "Preferences"}, kPreferences, list_query(c.args));
          },
          [&](const P::Resolve& c) {
            return post_built(cli, {"preferences.resolve", "Resolved preferences"}, "/api/cli/preferences/resolve",
                              resolve_body(c.args));
          },
          [&](const P::Get& c) {
            return get_and_render(cli, {"preferences.get", "Preference"}, id_path(kPreferencePrefix, c.args.id), {});
          },
          [&](const P::Confirm& c) {
            // The body holds only the write context, and is {} when none was given.
            return post_built(cli, {"preferences.confirm", "Preference"},
                              id_path(kPreferencePrefix, c.args.id, "/confirm"),
                              write_context_body(Json::object(), c.args.agent));
          },
          [&](const P::Revoke& c) {
            return post_built(cli, {"preferences.revoke", "Preference"},
                              id_path(kPreferencePrefix, c.args.id, "/revoke"), revoke_body(c.args));
          },
          [&](const P::Evidence& c) {
            // Evidence is read with a GET under the same id prefix, with no query.
            return get_and_render(cli, {"preferences.evidence", "Preference evidence"},
                                  id_path(kPreferencePrefix, c.args.id, "/evidence"), {});
          },
      },
      command.choice);
}

}  // namespace torv
