/*
 * Loops write() until the whole text is sent, dropping the written prefix after each short write
 * and retrying when a signal interrupts the call.
 */
#include "runtime/write_all.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace torv {

std::expected<void, int> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t count = ::write(fd, text.data(), text.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

}  // namespace torv
