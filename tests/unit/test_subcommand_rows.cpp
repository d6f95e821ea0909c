// Every alternative of every command set has a subcommand row: an alternative
// left without one would never be offered nor parsed, and nothing else fails.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "cli/root.hpp"

using namespace torv;
using namespace torv::cli;

namespace {

using Missing = std::vector<std::string>;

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
