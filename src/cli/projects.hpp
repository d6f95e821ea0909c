#pragma once
// Grammar of the `projects` commands: create, list, get, update and archive
// canonical projects. Also the table shared by the "id, --confirm, write
// context" records (`projects archive`, `source-links remove`).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct ProjectCreateArgs {
  std::vector<std::string> title;
  std::optional<std::string> summary;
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
  std::uint64_t limit = 50;
  std::uint64_t offset = 0;
};

struct ProjectUpdateArgs {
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
  struct Create { ProjectCreateArgs args; };
  struct List { ProjectListArgs args; };
  struct Get { StatusGetArgs args; };
  struct Update { ProjectUpdateArgs args; };
  struct Archive { ProjectArchiveArgs args; };
  std::variant<Create, List, Get, Update, Archive> choice;
};

}  // namespace torv

namespace torv::cli {

// The table of a record made of a positional `id`, a `--confirm` flag and the
// write context; only the value name of the id differs between its users.
template <class R>
constexpr std::array<Field<R>, 3> id_confirm_write_fields(std::string_view id_value_name) {
  return {positional("id", id_value_name, &R::id), flag("confirm", &R::confirm), flatten(&R::agent)};
}

template <>
std::span<const Field<ProjectCreateArgs>> record_fields<ProjectCreateArgs>();
template <>
std::span<const Field<ProjectListArgs>> record_fields<ProjectListArgs>();
template <>
std::span<const Field<ProjectUpdateArgs>> record_fields<ProjectUpdateArgs>();
template <>
std::span<const Field<ProjectArchiveArgs>> record_fields<ProjectArchiveArgs>();
template <>
std::span<const SubcommandRow<ProjectCommands>> subcommand_rows<ProjectCommands>();

}  // namespace torv::cli
