#pragma once
// Grammar of the `search` and `ask` commands.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/record.hpp"

namespace torv {

struct SearchArgs {
  std::vector<std::string> query;
  std::uint64_t top_k = 10;
  std::vector<std::string> filters;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
};

struct AskArgs {
  std::vector<std::string> question;
};

}  // namespace torv

namespace torv::cli {
std::span<const Field<SearchArgs>> search_fields();
std::span<const Field<AskArgs>> ask_fields();
}  // namespace torv::cli
