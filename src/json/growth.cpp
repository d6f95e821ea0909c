#include "json/growth.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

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

GrowingBytes::~GrowingBytes() {
  if (mapped()) munmap(data_, capacity_);
  else std::free(data_);
}

void GrowingBytes::reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  if (bytes < kHugePageWorthyBytes) {
    void* grown = std::realloc(data_, bytes);
    if (grown == nullptr) throw std::bad_alloc();
    data_ = grown;
    capacity_ = bytes;
    return;
  }
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = (bytes + page - 1) / page * page;
  void* grown = mapped() ? mremap(data_, capacity_, size, MREMAP_MAYMOVE)
                         : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (grown == MAP_FAILED) throw std::bad_alloc();
  if (!mapped()) {
    // From the heap into a mapping: at most kHugePageWorthyBytes to copy.
    if (capacity_ > 0) std::memcpy(grown, data_, capacity_);
    std::free(data_);
  }
  data_ = grown;
  capacity_ = size;
  advise_huge_pages(data_, capacity_);
}

}  // namespace torv
