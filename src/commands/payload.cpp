/*
 * Builds JSON body members and clean lists from raw option text. Each insert helper leaves the
 * body untouched when its option is absent or blank, so callers can apply them to every optional
 * field. Only the reference parsers and insert_agent_write_fields can fail, with usage errors that
 * name --actor or --target. The task-override builder walks a table of member pointers, so every
 * text override goes through the same trimming.
 */
#include "commands/payload.hpp"

#include <set>
#include <utility>

#include "runtime/tags.hpp"
#include "runtime/text.hpp"

namespace torv {
namespace {

// Error texts are kept per option, so one parser serves both --actor and --target.
struct ReferenceMessages {
  const char* no_colon;
  const char* empty_part;
};

constexpr ReferenceMessages kActorMessages{"--actor must use TYPE:ID, for example --actor agent:tobble.",
                                           "--actor must include a non-empty type and id."};
constexpr ReferenceMessages kTargetMessages{"--target must use TYPE:ID, for example --target project:velmora_dev.",
                                            "--target must include a non-empty type and id."};

Result<Json> parse_reference(std::string_view text, const ReferenceMessages& messages) {
  // The split is at the first colon, so "agent:a:b" gives type "agent" and id "a:b".
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::unexpected(CliError::usage(messages.no_colon));
  const std::string type = trimmed(text.substr(0, colon));
  const std::string id = trimmed(text.substr(colon + 1));
  // "agent:", ":x" and " : " all fail here, after trimming.
  if (type.empty() || id.empty()) return std::unexpected(CliError::usage(messages.empty_part));
  return Json{{"type", type}, {"id", id}};
}

}  // namespace

std::string joined_words(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) {
    // The test compares addresses, not texts, so a later word equal to the first still gets its
    // separating space.
    if (&word != &words.front()) joined += ' ';
    joined += word;
  }
  // The trim comes after joining, so leading and trailing blank words vanish but inner spacing
  // stays: ["", "a", "b"] gives " a b", then "a b".
  return trimmed(joined);
}

std::vector<std::string> collect_repeated_values(const std::vector<std::string>& values) {
  std::vector<std::string> result;
  std::set<std::string, std::less<>> seen;
  for_each_comma_piece(values, [&](std::string_view piece) {
    // Pieces are trimmed before the repeat check, so " a" and "a" count as the same value; {"a,
    // b", "b,a"} gives ["a", "b"].
    const std::string_view value = trim_unicode(piece);
    // The set compares bytes, so "A" and "a" are both kept.
    if (value.empty() || !seen.emplace(value).second) return;
    result.emplace_back(value);
  });
  return result;
}

std::optional<std::string> non_empty_string(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

Result<Json> parse_actor_arg(std::string_view text) { return parse_reference(text, kActorMessages); }

Result<Json> parse_target_arg(std::string_view text) { return parse_reference(text, kTargetMessages); }

void insert_optional_string(Json& body, const std::string& key, const std::optional<std::string>& value) {
  if (auto text = non_empty_string(value)) body[key] = std::move(*text);
}

// The tags are taken by value so each text can be moved into the array.
void insert_tags(Json& body, std::vector<std::string> tags) {
  if (tags.empty()) return;
  Json array = Json::array();
  for (std::string& tag : tags) array.push_back(std::move(tag));
  body["tags"] = std::move(array);
}

Result<void> insert_agent_write_fields(Json& body, const AgentWriteArgs& args) {
  // A blank --actor is skipped, not refused.
  if (auto actor_text = non_empty_string(args.actor)) {
    auto actor = parse_actor_arg(*actor_text);
    if (!actor) return std::unexpected(std::move(actor.error()));
    body["actor"] = std::move(*actor);
  }
  insert_optional_string(body, "idempotency_key", args.idempotency_key);
  insert_optional_string(body, "preference_snapshot_id", args.preference_snapshot_id);
  return {};
}

std::optional<Json> task_assertion_overrides_payload(const TaskAssertionTaskOverridesArgs& args, bool include_task_id) {
  using Field = std::optional<std::string> TaskAssertionTaskOverridesArgs::*;
  // Each entry pairs a body key with the member that fills it, so a new text override needs only
  // one line here.
  static constexpr std::pair<const char*, Field> kTextFields[] = {
      {"title", &TaskAssertionTaskOverridesArgs::title},
      {"description", &TaskAssertionTaskOverridesArgs::description},
      {"status", &TaskAssertionTaskOverridesArgs::status},
      {"priority", &TaskAssertionTaskOverridesArgs::priority},
      {"project_id", &TaskAssertionTaskOverridesArgs::project_id},
      {"due_at", &TaskAssertionTaskOverridesArgs::due_at},
      {"start_at", &TaskAssertionTaskOverridesArgs::start_at},
      {"timezone", &TaskAssertionTaskOverridesArgs::timezone},
      {"recurrence", &TaskAssertionTaskOverridesArgs::recurrence},
      {"assignee_user_id", &TaskAssertionTaskOverridesArgs::assignee_user_id},
      {"visibility", &TaskAssertionTaskOverridesArgs::visibility},
      {"stale_at", &TaskAssertionTaskOverridesArgs::stale_at},
  };
  Json overrides = Json::object();
  // "task_id" goes in first, and only when the caller asks for it.
  if (include_task_id) insert_optional_string(overrides, "task_id", args.task_id);
  for (const auto& [key, field] : kTextFields) insert_optional_string(overrides, key, args.*field);
  // The tags are normalised here, because insert_tags takes them as they are.
  insert_tags(overrides, normalize_tags(args.tags));
  // When every option was absent or blank, none is returned rather than an empty object.
  if (overrides.empty()) return std::nullopt;
  return overrides;
}

}  // namespace torv
