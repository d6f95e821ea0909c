#pragma once
// Grammar of the `search` and `ask` commands (not built yet).
#include <string>
#include <vector>

#include "cli/record.hpp"

namespace torv {

struct SearchArgs {
  std::vector<std::string> query;
};

struct AskArgs {
  std::vector<std::string> question;
};

}  // namespace torv

namespace torv::cli {
template <>
std::span<const Field<SearchArgs>> record_fields<SearchArgs>();
template <>
std::span<const Field<AskArgs>> record_fields<AskArgs>();
}  // namespace torv::cli
