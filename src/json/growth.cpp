#include "json/growth.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace torv {

std::size_t grown_capacity(std::size_t capacity, std::size_t needed, std::size_t limit, std::size_t hint) {
  if (needed <= capacity) return capacity;
  std::size_t room = capacity > limit / 2 ? limit : std::max(capacity * 2, std::size_t{64});
  if (hint >= needed) room = std::min(room, hint);
  room = std::min(room, limit);
  return std::max(room, needed);
}

void advise_huge_pages(const void* data, std::size_t size) {
  if (size < kHugePageWorthyBytes) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const auto first = (start + page - 1) & ~(page - 1);
  const auto last = (start + size) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace torv
