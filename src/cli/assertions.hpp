/*
 * Declares the records that each subcommand's options are parsed into, and the `AssertionCommands`
 * variant that holds one of them. Both are filled from the rows that `assertion_command_rows`
 * returns.
 */
#pragma once
// Grammar of the `assertions` commands: list, get, confirm, deny, merge,
// attach and delegate. `merge` and `attach` carry the same record.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct AssertionListArgs {
  std::string kind;
  std::vector<std::string> status;
  std::optional<std::string> project_id;
  // Each of these 0 initializers stands in until parsing. The list table then gives "50" and "0"
  // as the defaults for these two fields.
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
};

struct AssertionConfirmArgs {
  std::string id;
  std::optional<std::string> project_id;
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<std::string> status;
  std::optional<std::string> visibility;
  std::optional<std::string> reason;
  // Filled by the flattened `agent_write_fields` rows, not by options declared in this record's
  // own table.
  AgentWriteArgs agent;
};

struct AssertionDenyArgs {
  std::string id;
  std::optional<std::string> reason;
  AgentWriteArgs agent;
};

struct AssertionMergeArgs {
  std::string id;
  std::string target_project_id;
  std::string merge_mode;
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<std::string> status;
  std::optional<std::string> visibility;
  std::optional<std::string> reason;
  AgentWriteArgs agent;
};

// Filled by the shared `delegate_review_fields` table. `to_agent` and `to_user` are both optional
// in this record.
struct AssertionDelegateArgs {
  std::string id;
  std::optional<std::string> to_agent;
  std::optional<std::string> to_user;
  std::optional<std::string> note;
  AgentWriteArgs agent;
};

struct AssertionCommands {
  struct List {
    AssertionListArgs args;
  };
  struct Get {
    StatusGetArgs args;
  };
  struct Confirm {
    AssertionConfirmArgs args;
  };
  struct Deny {
    AssertionDenyArgs args;
  };
  struct Merge {
    AssertionMergeArgs args;
  };
  struct Attach {
    AssertionMergeArgs args;
  };
  struct Delegate {
    AssertionDelegateArgs args;
  };
  // `Merge` and `Attach` wrap the same `AssertionMergeArgs` type, yet they stay separate
  // alternatives of `choice`.
  std::variant<List, Get, Confirm, Deny, Merge, Attach, Delegate> choice;
};

}  // namespace torv

namespace torv::cli {
// The returned span points at a static array, so it remains valid for the whole run.
std::span<const SubcommandRow<AssertionCommands>> assertion_command_rows();
}  // namespace torv::cli
