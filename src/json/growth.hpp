#pragma once
// How the client's large buffers grow (a reply body, a stream read to its
// end, the parsed reply's index): geometrically, so that address space and
// memory both follow the bytes that came, never past the caller's bound, and
// with huge-page advice once they are large.
#include <cstddef>

namespace torv {

// Past this size a buffer is advised for huge pages.
inline constexpr std::size_t kHugePageWorthyBytes = std::size_t{1} << 20;

// The capacity to grow to when `needed` bytes must fit in a buffer of
// `capacity`: at least `needed`, otherwise double the capacity, but never
// more than `limit` (a bound the caller refuses past) when `needed` is
// within it. `hint`, a size announced by the source, caps the step when it
// is at least `needed`; it never makes the buffer larger than doubling would.
std::size_t grown_capacity(std::size_t capacity, std::size_t needed, std::size_t limit, std::size_t hint = 0);

// Advises the kernel that the whole pages inside [data, data + size) are
// worth backing with huge pages; smaller buffers are left alone. Only
// advice: it never fails and never touches a page.
void advise_huge_pages(const void* data, std::size_t size);

}  // namespace torv
