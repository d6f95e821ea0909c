#include "json/growth.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace torv {
namespace {

constexpr std::size_t kSmallestRoom = 64;

// Moves the bytes of `buffer` into storage of exactly `room`. A string's own
// reserve never grows to less than twice its capacity, which would take a
// step past the caller's bound; a fresh string takes the room it is given.
// The advice comes before the copy touches the first page.
void move_into_room(std::string& buffer, std::size_t room) {
  std::string grown;
  grown.reserve(room);
  advise_huge_pages(grown.data(), grown.capacity());
  grown.append(buffer);
  buffer.swap(grown);
}

}  // namespace

std::size_t grown_capacity(std::size_t capacity, std::size_t needed, std::size_t limit, std::size_t hint) {
  if (needed <= capacity) return capacity;
  if (needed > limit) return needed;
  std::size_t room = std::bit_ceil(std::max(needed, kSmallestRoom));
  if (room > limit / 2) room = limit;
  if (hint >= needed) room = std::min(room, hint);
  return room;
}

void reserve_grown(std::string& buffer, std::size_t needed, std::size_t limit, std::size_t hint) {
  std::size_t room = grown_capacity(buffer.capacity(), needed, limit, hint);
  if (room == buffer.capacity()) return;
  // A whole announced size that can be had is taken at once: the bytes are
  // then never copied as they come, and pages never written are never
  // touched. When it cannot be had (an address-space limit, a false size),
  // the buffer grows with the bytes instead.
  if (hint >= needed && hint <= limit && hint > room) {
    try {
      move_into_room(buffer, hint);
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  for (;;) {
    try {
      move_into_room(buffer, room);
      break;
    } catch (const std::bad_alloc&) {
      if (room == needed) throw;
      room = needed + (room - needed) / 2;
    }
  }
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
