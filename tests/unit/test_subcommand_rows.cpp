// Every alternative of every command set has a subcommand row: an alternative
// left without one would never be offered nor parsed, and nothing else fails.
//
// The check reads, through the product's own readers, every command path its
// declarations offer (each argument given a value of its kind), and collects
// which alternative each set along the path produced; an alternative no path
// reaches has no row.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli/root.hpp"

using namespace torv;
using namespace torv::cli;

namespace {

using Missing = std::vector<std::string>;

// Per set, by its command path: how many alternatives it has, which were read.
struct SetCoverage {
  std::size_t alternatives = 0;
  std::set<std::size_t> seen;
};
using Coverage = std::map<std::string, SetCoverage>;

// The subcommand paths below `cmd` that end in a leaf.
void leaf_paths(const CommandDecl& cmd, std::vector<std::string_view>& path,
                std::vector<std::vector<std::string_view>>& out) {
  if (cmd.subcommands.empty()) out.push_back(path);
  for (const auto& sub : cmd.subcommands) {
    path.push_back(sub.name);
    leaf_paths(sub, path, out);
    path.pop_back();
  }
}

Value sample_value(ValueKind kind) {
  switch (kind) {
    case ValueKind::Unsigned: return std::uint64_t{1};
    case ValueKind::Signed: return std::int64_t{1};
    case ValueKind::Decimal: return 1.0;
    case ValueKind::Choice: return ChoiceIndex{0};
    case ValueKind::Flag: return true;
    case ValueKind::Text:
    case ValueKind::Path: break;
  }
  return std::string("x");
}

// The matches of one path, every argument along it given a value.
Matches matches_for(const CommandDecl& cmd, std::span<const std::string_view> path) {
  Matches matches;
  for (const auto& arg : cmd.args) matches.push(arg.id, sample_value(arg.kind));
  if (!path.empty()) {
    for (const auto& sub : cmd.subcommands)
      if (sub.name == path.front()) matches.set_subcommand(std::string(sub.name), matches_for(sub, path.subspan(1)));
  }
  return matches;
}

// Records the alternative each set of the read value holds, down the path.
template <class Set>
void record_choices(const Set& set, std::span<const std::string_view> path, const std::string& at, Coverage& out) {
  auto& entry = out[at];
  entry.alternatives = std::variant_size_v<decltype(Set::choice)>;
  entry.seen.insert(set.choice.index());
  std::visit(
      [&](const auto& alternative) {
        if constexpr (requires { alternative.command; })
          record_choices(alternative.command, path.subspan(1), at + " " + std::string(path.front()), out);
      },
      set.choice);
}

// Every alternative of the set at `rows` and of the sets below it that no
// path reaches, as "<path>: alternative <index>"; a path that does not read
// is named too.
template <class Set>
Missing alternatives_without_row(std::span<const SubcommandRow<Set>> rows, const std::string& name) {
  CommandDecl root;
  declare_subcommands(root, rows);
  std::vector<std::vector<std::string_view>> paths;
  std::vector<std::string_view> path;
  for (const auto& sub : root.subcommands) {
    path = {sub.name};
    leaf_paths(sub, path, paths);
  }
  Missing missing;
  Coverage coverage;
  coverage[name].alternatives = std::variant_size_v<decltype(Set::choice)>;
  for (const auto& leaf : paths) {
    Matches matches = matches_for(root, leaf);
    auto read = read_subcommands(matches, rows);
    if (!read) {
      std::string shown = name;
      for (auto part : leaf) shown += " " + std::string(part);
      missing.push_back(shown + ": " + read.error().text);
      continue;
    }
    record_choices(*read, leaf, name, coverage);
  }
  for (const auto& [at, set] : coverage)
    for (std::size_t i = 0; i < set.alternatives; ++i)
      if (!set.seen.contains(i)) missing.push_back(at + ": alternative " + std::to_string(i));
  return missing;
}

TEST(SubcommandRows, EveryCommandSetHasARowForEachAlternative) {
  EXPECT_EQ(alternatives_without_row(command_rows(), "torv"), Missing{});
}

// A set with a forgotten leaf, below a set with a forgotten group.
struct InnerSet {
  struct Kept {};
  struct Forgotten {};
  std::variant<Kept, Forgotten> choice;
};
struct OuterSet {
  struct Inner {
    InnerSet command;
  };
  struct ForgottenGroup {
    InnerSet command;
  };
  struct Leaf {};
  std::variant<Inner, ForgottenGroup, Leaf> choice;
};

std::span<const SubcommandRow<InnerSet>> inner_rows() {
  static constexpr SubcommandRow<InnerSet> rows[] = {subcommand<InnerSet, InnerSet::Kept>("kept")};
  return rows;
}
std::span<const SubcommandRow<OuterSet>> outer_rows() {
  static constexpr SubcommandRow<OuterSet> rows[] = {
      subcommand<OuterSet, OuterSet::Leaf>("leaf"),
      subcommand<OuterSet, OuterSet::Inner, inner_rows>("inner"),
  };
  return rows;
}

TEST(SubcommandRows, ForgottenAlternativesAreNamedAtEveryLevel) {
  EXPECT_EQ(alternatives_without_row(outer_rows(), "demo"),
            (Missing{"demo: alternative 1", "demo inner: alternative 1"}));
  EXPECT_EQ(alternatives_without_row(inner_rows(), "inner"), Missing{"inner: alternative 1"});
}

}  // namespace
