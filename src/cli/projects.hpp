/*
 * Records that the projects tables fill, plus ProjectCommands, whose choice variant holds the
 * single alternative read for the chosen subcommand.
 */
#pragma once
// Grammar of the `projects` commands: create, list, get, update and archive
// canonical projects.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct ProjectCreateArgs {
  // Filled from positional words, so a title typed as several words arrives as several entries.
  std::vector<std::string> title;
  std::optional<std::string> summary;
  // Plain strings rather than optionals, because their rows always supply a default text.
  std::string status;
  std::string visibility;
  std::vector<std::string> tags;
  std::optional<std::string> source_type;
  std::optional<std::string> source_id;
  AgentWriteArgs agent;
};

struct ProjectListArgs {
  std::vector<std::string> status;
  std::vector<std::string> visibility;
  std::optional<std::string> query;
  bool include_archived = false;
  // Matches the "50" and "0" default texts in the list table.
  std::uint64_t limit = 50;
  std::uint64_t offset = 0;
};

struct ProjectUpdateArgs {
  // Positional and required: reading fails with a missing-argument error when no id is matched.
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<std::string> status;
  std::optional<std::string> visibility;
  std::vector<std::string> tags;
  AgentWriteArgs agent;
};

// Same fields as SourceLinkRemoveArgs; both are read from one table shape.
struct ProjectArchiveArgs {
  std::string id;
  bool confirm = false;
  AgentWriteArgs agent;
};

struct ProjectCommands {
  struct Create {
    ProjectCreateArgs args;
  };
  struct List {
    ProjectListArgs args;
  };
  struct Get {
    StatusGetArgs args;
  };
  struct Update {
    ProjectUpdateArgs args;
  };
  struct Archive {
    ProjectArchiveArgs args;
  };
  // The order of alternatives fixes the index each SubcommandRow records. subcommand derives that
  // index from the type, so rows follow any reordering.
  std::variant<Create, List, Get, Update, Archive> choice;
};

}  // namespace torv

namespace torv::cli {
std::span<const SubcommandRow<ProjectCommands>> project_command_rows();
}  // namespace torv::cli
