#pragma once
// Grammar of the `source-links` commands: add, list and remove canonical
// provenance links between a target record and a source.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "cli/projects.hpp"
#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct SourceLinkAddArgs {
  std::string target_type;
  std::string target_id;
  std::string source_type;
  std::string source_id;
  std::optional<std::string> label;
  std::optional<std::string> url;
  AgentWriteArgs agent;
};

struct SourceLinkListArgs {
  std::optional<std::string> target_type;
  std::optional<std::string> target_id;
  bool include_removed = false;
  std::uint64_t limit = 100;
  std::uint64_t offset = 0;
};

// Same fields as ProjectArchiveArgs; both are read from one table shape.
struct SourceLinkRemoveArgs {
  std::string id;
  bool confirm = false;
  AgentWriteArgs agent;
};

struct SourceLinkCommands {
  struct Add {
    SourceLinkAddArgs args;
  };
  struct List {
    SourceLinkListArgs args;
  };
  struct Remove {
    SourceLinkRemoveArgs args;
  };
  std::variant<Add, List, Remove> choice;
};

}  // namespace torv

namespace torv::cli {
std::span<const SubcommandRow<SourceLinkCommands>> source_link_command_rows();
}  // namespace torv::cli
