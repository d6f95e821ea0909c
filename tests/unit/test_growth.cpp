#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "json/growth.hpp"

using namespace torv;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct GrowthCase {
  const char* name;
  std::size_t capacity, needed, limit, hint, expected;
};

}  // namespace

TEST(Growth, DoublesToTheBoundAndTakesAHintOnlyToCapAStep) {
  const std::vector<GrowthCase> cases = {
      {"room enough: unchanged", 100, 100, 1000, 0, 100},
      {"doubles", 1 * kMiB, 1 * kMiB + 1, 256 * kMiB, 0, 2 * kMiB},
      {"small buffers start at 64 bytes", 15, 16, 256 * kMiB, 0, 64},
      {"a first piece of a power of two is taken whole", 0, 16384, 256 * kMiB, 0, 16384},
      {"another size rounds up to a power of two", 1000, 1001, 256 * kMiB, 0, 1024},
      {"half the bound doubles to the bound", 128 * kMiB, 128 * kMiB + 1, 256 * kMiB, 0, 256 * kMiB},
      {"past half the bound: the bound, never double", 240 * kMiB, 240 * kMiB + 1, 256 * kMiB, 0, 256 * kMiB},
      {"a step to half the bound stays there", 64 * kMiB, 70 * kMiB, 256 * kMiB, 0, 128 * kMiB},
      {"a step past half the bound takes the bound", 128 * kMiB, 128 * kMiB + 1, 300 * kMiB, 0, 300 * kMiB},
      {"the byte past a full bound is not doubled for", 256 * kMiB, 256 * kMiB + 1, 256 * kMiB, 0, 256 * kMiB + 1},
      {"a hint within the doubling caps the step", 64 * kMiB, 64 * kMiB + 1, 256 * kMiB, 100 * kMiB, 100 * kMiB},
      {"a larger hint grows no further than doubling", 1 * kMiB, 1 * kMiB + 1, 256 * kMiB, 200 * kMiB, 2 * kMiB},
      {"a hint past the bound", 200 * kMiB, 200 * kMiB + 1, 256 * kMiB, 300 * kMiB, 256 * kMiB},
      {"a hint below what came is ignored", 1 * kMiB, 1 * kMiB + 1, 256 * kMiB, 100, 2 * kMiB},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grown_capacity(c.capacity, c.needed, c.limit, c.hint), c.expected) << c.name;
  }
}

// std::string's own reserve would make 128 of 64 + 1; a bound of 100 must hold.
TEST(Growth, ReserveGrownTakesTheExactRoomAndKeepsTheBytes) {
  std::string buffer(64, 'a');
  ASSERT_EQ(buffer.capacity(), 64u);
  reserve_grown(buffer, buffer.size() + 1, 100);
  EXPECT_EQ(buffer.capacity(), 100u);
  EXPECT_EQ(buffer, std::string(64, 'a'));

  reserve_grown(buffer, 80, 100);  // room enough: nothing moves
  EXPECT_EQ(buffer.capacity(), 100u);
}

// An announced size is taken whole when it can be had; past the bound it is
// only a cap. (One that cannot be allocated falls back to growing: the
// address-space rows of the end-to-end tests show it.)
TEST(Growth, ReserveGrownTakesAWholeHintThatCanBeHad) {
  std::string announced;
  reserve_grown(announced, 20, 256 * kMiB, 100 * kMiB);
  EXPECT_EQ(announced.capacity(), 100 * kMiB);

  std::string past_bound;
  reserve_grown(past_bound, 20, 1000, 5000);
  EXPECT_EQ(past_bound.capacity(), 64u);
}

namespace {

// The address space this process holds (VmSize), in bytes.
std::size_t address_space_held() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

enum StepDownOutcome { kSteppedDown, kNotHeld, kOtherRoom, kBytesLost };

// In a child process: 16 MiB held, then room for one byte more under an
// address-space limit that leaves 28 MiB: the doubled room (32 MiB beside
// the 16 MiB) cannot be had, 24 MiB can. The outcome is the exit status.
// Free heap left by earlier tests goes back first, so that every byte of new
// room needs new address space.
[[noreturn]] void grow_past_the_address_space_left() {
  std::string buffer(16 * kMiB, 'a');
  malloc_trim(0);
  const rlim_t space = address_space_held() + 28 * kMiB;
  const rlimit limit{space, space};
  if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(kNotHeld);
  try {
    reserve_grown(buffer, buffer.size() + 1, 256 * kMiB);
  } catch (const std::bad_alloc&) {
    _exit(kNotHeld);
  }
  if (buffer.capacity() != 24 * kMiB) _exit(kOtherRoom);
  const bool kept = buffer.size() == 16 * kMiB && std::ranges::all_of(buffer, [](char c) { return c == 'a'; });
  _exit(kept ? kSteppedDown : kBytesLost);
}

}  // namespace

// Room ahead of the bytes that came is a guess: when the doubled room cannot
// be had, a step halfway to what is needed is taken instead of failing.
TEST(Growth, ReserveGrownStepsDownWhenTheDoubledRoomCannotBeHad) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer build reserves terabytes of address space: no limit can be set";
#endif
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) grow_past_the_address_space_left();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kSteppedDown) << "1: not held, 2: another room, 3: bytes lost";
}
