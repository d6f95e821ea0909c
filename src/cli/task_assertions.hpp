/*
 * Argument records of the task-assertions commands, and the TaskAssertionCommands variant that
 * holds the chosen one. Each record is filled by its table in task_assertions.cpp, so a member
 * added here needs a row there before the command line can set it.
 */
#pragma once
// Grammar of the `task-assertions` commands: list, get, confirm, deny, merge,
// delegate, attach-project and bulk-review.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

// Filters and paging of list. status collects every repeated value.
struct TaskAssertionListArgs {
  std::vector<std::string> status;
  std::optional<std::string> asserted_by;
  std::optional<double> confidence_gte;
  std::optional<std::string> project_id;
  std::optional<std::string> project_assertion_id;
  std::optional<std::string> source_type;
  std::optional<std::string> due_before;
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
};

// overrides carries an optional task id plus the task fields, and one flattened table fills all of
// them.
struct TaskAssertionConfirmArgs {
  std::string id;
  TaskAssertionTaskOverridesArgs overrides;
  std::optional<std::string> reason;
  std::optional<std::string> note;
  AgentWriteArgs agent;
};

struct TaskAssertionDenyArgs {
  std::string id;
  std::optional<std::string> reason;
  std::optional<std::string> note;
  AgentWriteArgs agent;
};

// `merge` declares its own required --task-id (the merge target); the
// overrides' task_id is not offered here and stays empty.
struct TaskAssertionMergeArgs {
  std::string id;
  std::string task_id;
  TaskAssertionTaskOverridesArgs overrides;
  std::optional<std::string> reason;
  std::optional<std::string> note;
  AgentWriteArgs agent;
};

// Its members are exactly those that delegate_review_fields expects: id, to_agent, to_user, note
// and agent.
struct TaskAssertionDelegateArgs {
  std::string id;
  std::optional<std::string> to_agent;
  std::optional<std::string> to_user;
  std::optional<std::string> note;
  AgentWriteArgs agent;
};

// The attach target is a project id or a project assertion id, with clear as its own flag.
struct TaskAssertionAttachProjectArgs {
  std::string id;
  std::optional<std::string> project_id;
  std::optional<std::string> project_assertion_id;
  bool clear = false;
  AgentWriteArgs agent;
};

struct TaskAssertionBulkReviewArgs {
  std::optional<std::string> input;  // a path, kept exactly as typed
  bool stdin = false;
  AgentWriteArgs agent;
};

struct TaskAssertionCommands {
  struct List {
    TaskAssertionListArgs args;
  };
  struct Get {
    StatusGetArgs args;
  };
  struct Confirm {
    TaskAssertionConfirmArgs args;
  };
  struct Deny {
    TaskAssertionDenyArgs args;
  };
  struct Merge {
    TaskAssertionMergeArgs args;
  };
  struct Delegate {
    TaskAssertionDelegateArgs args;
  };
  struct AttachProject {
    TaskAssertionAttachProjectArgs args;
  };
  struct BulkReview {
    TaskAssertionBulkReviewArgs args;
  };
  // One alternative per subcommand, in the order of task_assertion_command_rows.
  std::variant<List, Get, Confirm, Deny, Merge, Delegate, AttachProject, BulkReview> choice;
};

}  // namespace torv

namespace torv::cli {
std::span<const SubcommandRow<TaskAssertionCommands>> task_assertion_command_rows();
}  // namespace torv::cli
