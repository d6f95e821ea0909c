#pragma once
// Grammar of the `topics` commands: the shared topic selection, plus paging
// and sort order for `topics query`.
#include <cstdint>
#include <variant>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct TopicQueryArgs {
  TopicCommonArgs common;
  std::uint64_t limit = 25;
  std::uint64_t offset = 0;
  TopicSortOrder sort = TopicSortOrder::Relevance;
  bool recent = false;
};

struct TopicActivityArgs {
  TopicCommonArgs common;
};

struct TopicCommands {
  struct Query {
    TopicQueryArgs args;
  };
  struct Activity {
    TopicActivityArgs args;
  };
  std::variant<Query, Activity> choice;
};

}  // namespace torv

namespace torv::cli {
std::span<const SubcommandRow<TopicCommands>> topic_command_rows();
}  // namespace torv::cli
