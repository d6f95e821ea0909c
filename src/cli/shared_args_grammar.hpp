#pragma once
// Tables of the records several commands share (defined in shared_args.cpp),
// the value names of their enums, and the table shapes of twin records.
#include <array>
#include <string_view>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv::cli {

template <>
struct ChoiceNames<TopicMatchMode> {
  static constexpr const auto& names = kTopicMatchModeNames;
};
template <>
struct ChoiceNames<TopicSortOrder> {
  static constexpr const auto& names = kTopicSortOrderNames;
};

std::span<const Field<StatusGetArgs>> status_get_fields();
std::span<const Field<AgentWriteArgs>> agent_write_fields();
std::span<const Field<TopicCommonArgs>> topic_common_fields();
// The task overrides of `task-assertions merge`, without a task id ...
std::span<const Field<TaskFieldOverridesArgs>> task_field_overrides_fields();
// ... and of `confirm`: the task id, then the same fields.
std::span<const Field<TaskAssertionTaskOverridesArgs>> task_assertion_task_overrides_fields();

// The table of the twin delegate records of `assertions delegate` and
// `task-assertions delegate`: equal fields, one table.
template <class R>
constexpr std::array<Field<R>, 5> delegate_review_fields() {
  return {positional("id", "ASSERTION_ID", &R::id), optional_text("to_agent", "AGENT_ID", &R::to_agent),
          optional_text("to_user", "USER_ID", &R::to_user), optional_text("note", "TEXT", &R::note),
          flatten<&R::agent, agent_write_fields>()};
}

// The table of a record made of a positional `id`, a `--confirm` flag and the
// write context (`projects archive`, `source-links remove`); only the value
// name of the id differs between its users.
template <class R>
constexpr std::array<Field<R>, 3> id_confirm_write_fields(std::string_view id_value_name) {
  return {positional("id", id_value_name, &R::id), flag("confirm", &R::confirm),
          flatten<&R::agent, agent_write_fields>()};
}

}  // namespace torv::cli
