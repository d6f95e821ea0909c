/*
 * Argument records of the tasks commands, and the TaskCommands variant that holds the chosen one.
 * Each record is filled by its table in tasks.cpp, so a member added here needs a row there before
 * the command line can set it.
 */
#pragma once
// Grammar of the `tasks` commands: create, list, get, update, complete,
// delegate and attach-source.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

// status, priority and visibility have no initializer here; their defaults come from the create
// table.
struct TaskCreateArgs {
  std::vector<std::string> title;
  std::optional<std::string> description;
  std::string status;
  std::string priority;
  std::optional<std::string> project_id;
  std::optional<std::string> due_at;
  std::optional<std::string> start_at;
  std::optional<std::string> timezone;
  std::optional<std::string> recurrence;
  std::optional<std::string> assignee_user_id;
  std::string visibility;
  std::optional<std::string> stale_at;
  std::vector<std::string> tags;
  std::optional<std::string> source_type;
  std::optional<std::string> source_id;
  AgentWriteArgs agent;
};

// limit and offset start at 0 here, while the list table gives them the default texts 50 and 0.
struct TaskListArgs {
  std::vector<std::string> status;
  std::optional<std::string> due_before;
  std::optional<std::string> due_after;
  std::optional<std::string> stale_before;
  std::optional<std::string> project_id;
  std::optional<std::string> assignee_user_id;
  std::vector<std::string> tags;
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
};

// Every field but id is optional, so an absent option stays distinct from an empty value.
struct TaskUpdateArgs {
  std::string id;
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
  std::optional<std::string> stale_at;
  std::vector<std::string> tags;
  AgentWriteArgs agent;
};

struct TaskCompleteArgs {
  std::string id;
  std::optional<std::string> note;
  AgentWriteArgs agent;
};

// to_contact is a target that TaskAssertionDelegateArgs does not have.
struct TaskDelegateArgs {
  std::string id;
  std::optional<std::string> to_agent;
  std::optional<std::string> to_user;
  std::optional<std::string> to_contact;
  std::optional<std::string> note;
  AgentWriteArgs agent;
};

// span_start and span_end are signed 64-bit values and optional, so a missing bound is not read as
// 0.
struct TaskAttachSourceArgs {
  std::string id;
  std::string source_type;
  std::string source_id;
  std::optional<std::int64_t> span_start;
  std::optional<std::int64_t> span_end;
  AgentWriteArgs agent;
};

struct TaskCommands {
  struct Create {
    TaskCreateArgs args;
  };
  struct List {
    TaskListArgs args;
  };
  struct Get {
    StatusGetArgs args;
  };
  struct Update {
    TaskUpdateArgs args;
  };
  struct Complete {
    TaskCompleteArgs args;
  };
  struct Delegate {
    TaskDelegateArgs args;
  };
  struct AttachSource {
    TaskAttachSourceArgs args;
  };
  // One alternative per subcommand, in the order of task_command_rows.
  std::variant<Create, List, Get, Update, Complete, Delegate, AttachSource> choice;
};

}  // namespace torv

namespace torv::cli {
std::span<const SubcommandRow<TaskCommands>> task_command_rows();
}  // namespace torv::cli
