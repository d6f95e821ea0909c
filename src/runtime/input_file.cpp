#include "runtime/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "runtime/unique_fd.hpp"

namespace torv {
namespace {

std::string os_error_text(int error) { return std::generic_category().message(error); }

std::string too_large(std::string_view what, std::size_t max_bytes) {
  return "the " + std::string(what) + " is " + size_limit_text(max_bytes);
}

// All that `fd` yields, refused once it passes `max_bytes`.
std::expected<std::string, std::string> read_bounded(int fd, std::size_t max_bytes, std::string_view what) {
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (got == 0) return content;
    if (content.size() + static_cast<std::size_t>(got) > max_bytes) return std::unexpected(too_large(what, max_bytes));
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::string size_limit_text(std::size_t max_bytes) {
  if (max_bytes % kMebibyte == 0) return "larger than " + std::to_string(max_bytes / kMebibyte) + " MiB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

std::expected<std::string, std::string> read_input_file(const std::string& path, std::size_t max_bytes) {
  // Opened without blocking so that a named pipe with no writer cannot hold
  // the command forever (it then reads as empty); reads block as usual.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::unexpected(os_error_text(errno));
  if (const int flags = ::fcntl(fd.get(), F_GETFL); flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
    return std::unexpected(os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(os_error_text(EISDIR));
  // The size on record refuses a huge file before any byte is read; the
  // bounded loop below also covers files whose size is not known up front.
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > max_bytes)
    return std::unexpected(too_large("file", max_bytes));

  return read_bounded(fd.get(), max_bytes, "file");
}

std::expected<std::string, std::string> read_input_stream(int fd, std::size_t max_bytes) {
  return read_bounded(fd, max_bytes, "input");
}

}  // namespace torv
