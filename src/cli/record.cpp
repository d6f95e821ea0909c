/*
 * Reports every alternative of a subcommand set that no table row produces, then appends the same
 * report from each row's nested set.
 */
#include "cli/record.hpp"

namespace torv::cli::detail {

std::vector<std::string> alternatives_without_row(std::size_t alternatives, std::span<const RowCoverage> rows,
                                                  const std::string& path) {
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < alternatives; ++i) {
    bool has_row = false;
    for (const auto& row : rows) has_row = has_row || row.alternative == i;
    // With 3 alternatives and rows for 0 and 2, this adds "path: alternative 1".
    if (!has_row) missing.push_back(path + ": alternative " + std::to_string(i));
  }
  for (const auto& row : rows)
    if (row.rowless_below)
      for (auto& below : row.rowless_below(path + " " + std::string(row.name))) missing.push_back(std::move(below));
  return missing;
}

}  // namespace torv::cli::detail
