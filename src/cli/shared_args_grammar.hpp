#pragma once
// Tables of the shared argument records (defined in shared_args.cpp).
#include <array>
#include <string_view>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv::cli {

template <>
std::span<const Field<StatusGetArgs>> record_fields<StatusGetArgs>();
template <>
std::span<const Field<AgentWriteArgs>> record_fields<AgentWriteArgs>();
template <>
std::span<const Field<TopicCommonArgs>> record_fields<TopicCommonArgs>();
template <>
std::span<const Field<TaskAssertionTaskOverridesArgs>> record_fields<TaskAssertionTaskOverridesArgs>();

// The table of the twin delegate records of `assertions delegate` and
// `task-assertions delegate`: equal fields, one table.
template <class R>
constexpr std::array<Field<R>, 5> delegate_review_fields() {
  return {positional("id", "ASSERTION_ID", &R::id), optional_text("to_agent", "AGENT_ID", &R::to_agent),
          optional_text("to_user", "USER_ID", &R::to_user), optional_text("note", "TEXT", &R::note),
          flatten(&R::agent)};
}

}  // namespace torv::cli
