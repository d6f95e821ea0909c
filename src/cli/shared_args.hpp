#pragma once
// Argument records shared by several commands: the one positional id, the
// write context, the topic selection and the task overrides of a review.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torv {

// The topic choices and their names, in enumerator order: the option values
// and the texts the requests carry.
enum class TopicMatchMode { Any, All };
enum class TopicSortOrder { Relevance, Recent };
inline constexpr std::string_view kTopicMatchModeNames[] = {"any", "all"};
inline constexpr std::string_view kTopicSortOrderNames[] = {"relevance", "recent"};
inline std::string_view topic_match_name(TopicMatchMode mode) {
  return kTopicMatchModeNames[static_cast<std::size_t>(mode)];
}
inline std::string_view topic_sort_name(TopicSortOrder order) {
  return kTopicSortOrderNames[static_cast<std::size_t>(order)];
}

// The one positional id of the get-style commands.
struct StatusGetArgs {
  std::string id;
};

// The write context, flattened as the last part of every write command.
struct AgentWriteArgs {
  std::optional<std::string> actor;
  std::optional<std::string> idempotency_key;
  std::optional<std::string> preference_snapshot_id;
};

// The topic selection of `topics query` and `topics activity`.
struct TopicCommonArgs {
  std::vector<std::string> topics;
  TopicMatchMode match_mode = TopicMatchMode::Any;
  std::vector<std::string> exclude_node_types;
  std::optional<std::string> since;
  std::optional<std::string> until;
};

// The optional task fields a task-assertion review may override, without the
// task id: `merge` names its own target task, `confirm` adds an optional one.
struct TaskFieldOverridesArgs {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> status;
  std::optional<std::string> priority;
  std::optional<std::string> project_id;
  std::optional<std::string> due_at;
  std::optional<std::string> start_at;
  std::optional<std::string> timezone;
  std::optional<std::string> recurrence;
  std::optional<std::string> assignee_user_id;
  std::optional<std::string> visibility;
  std::optional<std::string> stale_at;
  std::vector<std::string> tags;
};

// The task overrides a review sends: the task fields and a task id (which
// `merge` leaves empty).
struct TaskAssertionTaskOverridesArgs : TaskFieldOverridesArgs {
  std::optional<std::string> task_id;
};

}  // namespace torv
