#pragma once
// Helpers that turn option values into query values and JSON body members:
// free words into one text, repeatable comma-separated options into clean
// lists, tags into their normalised list, "TYPE:ID" references into objects,
// and the write context and task overrides into body members.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/shared_args.hpp"
#include "json/json.hpp"
#include "runtime/cli_error.hpp"
#include "runtime/tags.hpp"  // normalize_tags, for the families that send tags

namespace torv {

// The words joined with single spaces, then trimmed.
std::string joined_words(const std::vector<std::string>& words);

// Every value split at ",", pieces trimmed, empty ones and exact repeats
// dropped; order of first appearance.
std::vector<std::string> collect_repeated_values(const std::vector<std::string>& values);

// The trimmed text, or none when absent or blank.
std::optional<std::string> non_empty_string(const std::optional<std::string>& value);

// {"type": ..., "id": ...} from "TYPE:ID" (split at the first ":", both parts
// trimmed and non-empty); a usage error naming --actor or --target otherwise.
Result<Json> parse_actor_arg(std::string_view text);
Result<Json> parse_target_arg(std::string_view text);

// Sets `key` to the trimmed text when it is present and not blank; otherwise
// the body is left as it was.
void insert_optional_string(Json& body, const std::string& key, const std::optional<std::string>& value);

// Sets "tags" to the texts when there is at least one.
void insert_tags(Json& body, std::vector<std::string> tags);

// "actor" (a reference object), "idempotency_key" and
// "preference_snapshot_id" from the write context; a malformed actor fails.
Result<void> insert_agent_write_fields(Json& body, const AgentWriteArgs& args);

// The task overrides of a task-assertion review as one object ("task_id" only
// when `include_task_id`), or none when it would be empty.
std::optional<Json> task_assertion_overrides_payload(const TaskAssertionTaskOverridesArgs& args, bool include_task_id);

}  // namespace torv
