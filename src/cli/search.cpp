#include "cli/search.hpp"

namespace torv::cli {

template <>
std::span<const Field<SearchArgs>> record_fields<SearchArgs>() {
  return {};
}

template <>
std::span<const Field<AskArgs>> record_fields<AskArgs>() {
  return {};
}

}  // namespace torv::cli
