#pragma once
// Tags as the client sends and shows them, and the comma splitting they share
// with other repeated option values.
#include <string>
#include <string_view>
#include <vector>

namespace torv {

// Calls `use` with every piece of every value split at ",".
template <class Values, class Use>
void for_each_comma_piece(const Values& values, Use use) {
  for (const auto& value : values) {
    std::string_view rest = value;
    for (;;) {
      const auto comma = rest.find(',');
      use(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
}

// Every value split at ",", each piece trimmed, its leading "#" removed and
// trimmed again; empty pieces and repeats that differ only in case (full
// Unicode lower-casing) dropped, the first spelling kept.
std::vector<std::string> normalize_tags(const std::vector<std::string>& values);
std::vector<std::string> normalize_tags(const std::vector<std::string_view>& values);

}  // namespace torv
