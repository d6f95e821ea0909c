/*
 * Declares the records that a parse of the preferences subcommands fills, together with the row
 * list that binds them to the grammar tables. PreferenceCommands holds one alternative per parse,
 * chosen by the subcommand, and each alternative carries its args record. Optional members stay
 * empty when their option is absent, vectors collect repeated options, and plain strings come from
 * required or defaulted rows.
 */
#pragma once
// Grammar of the `preferences` commands: set, list, resolve, get, confirm,
// revoke and evidence of the scoped preferences the assistant keeps.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct PreferenceSetArgs {
  std::string scope;
  std::string key;
  std::optional<std::string> value;
  std::optional<std::string> value_json;
  std::string value_type;
  std::string polarity;
  std::optional<std::string> enforcement;
  std::optional<std::string> sensitivity;
  std::vector<std::string> surface;
  std::vector<std::string> applies_to_tools;
  std::optional<std::string> status;
  std::optional<std::string> confirmation_state;
  double confidence = 1.0;
  std::optional<std::string> source_type;
  std::optional<std::string> source_id;
  std::string update_rule;
  std::optional<std::string> stale_at;
  std::vector<std::string> conflicts_with;
  std::vector<std::string> supersedes;
  AgentWriteArgs agent;
};

struct PreferenceListArgs {
  std::optional<std::string> scope;
  std::optional<std::string> domain;
  std::optional<std::string> surface;
  std::optional<std::string> tool;
  std::vector<std::string> status;
  double min_confidence = 0.0;
  std::uint64_t limit = 100;
};

struct PreferenceResolveArgs {
  std::string actor;
  std::string surface;
  std::vector<std::string> tools;
  std::optional<std::string> action;
  std::vector<std::string> targets;
  std::vector<std::string> current_instruction_refs;
  bool include_evidence = false;
};

struct PreferenceConfirmArgs {
  std::string id;
  AgentWriteArgs agent;
};

struct PreferenceRevokeArgs {
  std::string id;
  std::optional<std::string> reason;
  bool confirm = false;
  AgentWriteArgs agent;
};

// Get and Evidence both hold StatusGetArgs. Wrapping each args record in its own struct keeps the
// seven variant alternatives distinct types, so std::get and std::holds_alternative can tell get
// from evidence.
struct PreferenceCommands {
  struct Set {
    PreferenceSetArgs args;
  };
  struct List {
    PreferenceListArgs args;
  };
  struct Resolve {
    PreferenceResolveArgs args;
  };
  struct Get {
    StatusGetArgs args;
  };
  struct Confirm {
    PreferenceConfirmArgs args;
  };
  struct Revoke {
    PreferenceRevokeArgs args;
  };
  struct Evidence {
    StatusGetArgs args;
  };
  std::variant<Set, List, Resolve, Get, Confirm, Revoke, Evidence> choice;
};

}  // namespace torv

namespace torv::cli {
// The rows are static arrays, so the returned span stays valid for the life of the program.
std::span<const SubcommandRow<PreferenceCommands>> preference_command_rows();
}  // namespace torv::cli
