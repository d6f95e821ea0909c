#pragma once
// Tables of the shared argument records (defined in shared_args.cpp).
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

}  // namespace torv::cli
