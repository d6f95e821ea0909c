/*
 * Splits values at commas, trims each piece, strips its leading hashes and trims again, then keeps
 * the first spelling of each tag as judged by its Unicode lower-cased form.
 */
#include "runtime/tags.hpp"

#include <set>

#include "runtime/text.hpp"
#include "runtime/unicode_lower.hpp"

namespace torv {
namespace {

std::string_view without_leading_hashes(std::string_view text) {
  const auto first = text.find_first_not_of('#');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

template <class Values>
std::vector<std::string> normalized(const Values& values) {
  std::vector<std::string> result;
  std::set<std::string> seen_lower;
  for_each_comma_piece(values, [&](std::string_view piece) {
    const std::string_view tag = trim_unicode(without_leading_hashes(trim_unicode(piece)));
    // The insert fails when the lower-cased key is already present, so "#Go, go" yields only "Go".
    if (tag.empty() || !seen_lower.insert(unicode_lower(tag)).second) return;
    result.emplace_back(tag);
  });
  return result;
}

}  // namespace

std::vector<std::string> normalize_tags(const std::vector<std::string>& values) { return normalized(values); }
std::vector<std::string> normalize_tags(const std::vector<std::string_view>& values) { return normalized(values); }

}  // namespace torv
