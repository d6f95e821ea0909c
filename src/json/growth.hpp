#pragma once
// How the client's large buffers grow (a reply body, a stream read to its
// end, the parsed reply's index): geometrically, so that address space and
// memory both follow the bytes that came, never past the caller's bound, and
// with huge-page advice once they are large.
#include <cstddef>
#include <string>
#include <utility>

namespace torv {

// Past this size a buffer is advised for huge pages.
inline constexpr std::size_t kHugePageWorthyBytes = std::size_t{1} << 20;

// The capacity to grow to when `needed` bytes must fit in a buffer of
// `capacity`: the power of two that holds them (twice a power-of-two
// capacity), so that the buffer never holds more than about twice what came.
// A step that would pass half of `limit` (a bound the caller refuses past)
// takes `limit` itself, so that growing never copies out of a buffer past
// half the bound, and the bound is never doubled past. `needed` past `limit`
// gives `needed`. `hint`, a size announced by the source, caps the step when
// it is at least `needed`; it never makes the buffer larger than that rule.
std::size_t grown_capacity(std::size_t capacity, std::size_t needed, std::size_t limit, std::size_t hint = 0);

// Makes room in `buffer` for `needed` bytes, advised for huge pages: the
// whole `hint` at once when it holds them and can be had, else the capacity
// grown_capacity gives. When that room cannot be had, smaller steps down to
// `needed` itself are tried: the room ahead of the bytes that came is a
// guess, and failing to get it must not fail them.
// Throws std::bad_alloc only when `needed` bytes cannot be held.
void reserve_grown(std::string& buffer, std::size_t needed, std::size_t limit, std::size_t hint = 0);

// Advises the kernel that the whole pages inside [data, data + size) are
// worth backing with huge pages; smaller buffers are left alone. Only
// advice: it never fails and never touches a page.
void advise_huge_pages(const void* data, std::size_t size);

// Raw bytes that grow without copying once they are large: below
// kHugePageWorthyBytes they live on the heap; from there on in an anonymous
// mapping of their own, advised for huge pages as a whole (advice on part of
// a mapping would split it, and a split mapping cannot be remapped), which
// grows by remapping its pages. Growing keeps the bytes held so far.
class GrowingBytes {
 public:
  GrowingBytes() = default;
  GrowingBytes(GrowingBytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}
  GrowingBytes& operator=(GrowingBytes&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  GrowingBytes(const GrowingBytes&) = delete;
  GrowingBytes& operator=(const GrowingBytes&) = delete;
  ~GrowingBytes();

  void* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }
  // Makes room for at least `bytes`; throws std::bad_alloc when the memory
  // cannot be had, leaving the bytes as they were.
  void reserve(std::size_t bytes);

 private:
  bool mapped() const { return capacity_ >= kHugePageWorthyBytes; }

  void* data_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace torv
