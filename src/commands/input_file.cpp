#include "commands/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace torv {
namespace {

std::string os_error_text(int error) { return std::generic_category().message(error); }

// Closes the descriptor when the read is over, whichever way it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string too_large(std::size_t max_bytes) { return "the file is " + size_limit_text(max_bytes); }

}  // namespace

std::string size_limit_text(std::size_t max_bytes) {
  if (max_bytes % kMebibyte == 0) return "larger than " + std::to_string(max_bytes / kMebibyte) + " MiB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

std::expected<std::string, std::string> read_input_file(const std::string& path, std::size_t max_bytes) {
  // Opened without blocking so that a named pipe with no writer cannot hold
  // the command forever (it then reads as empty); reads block as usual.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::unexpected(os_error_text(errno));
  if (const int flags = ::fcntl(fd.get(), F_GETFL); flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
    return std::unexpected(os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(os_error_text(EISDIR));
  // The size on record refuses a huge file before any byte is read; the
  // bounded loop below also covers files whose size is not known up front.
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > max_bytes)
    return std::unexpected(too_large(max_bytes));

  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (got == 0) return content;
    if (content.size() + static_cast<std::size_t>(got) > max_bytes) return std::unexpected(too_large(max_bytes));
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

std::expected<Json, std::string> parse_input_json(std::string_view text) {
  if (auto value = parse_json_limited(text)) return std::move(*value);
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected("the text starts with a byte-order mark");
  if (json_nesting_depth(text) > kMaxJsonDepth)
    return std::unexpected("arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  // The limited parse refused the text without a reason; the reader's own
  // exception carries the line and column. Its depth is checked above.
  try {
    const Json parsed = Json::parse(text);
    (void)parsed;
  } catch (const Json::parse_error& error) {
    std::string_view what = error.what();
    if (what.starts_with("[json.exception.")) {
      if (const auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    // The text the reader last read is not repeated: a wrong file given as
    // the document may hold secrets.
    if (const auto echo = what.find("; last read:"); echo != std::string_view::npos) what = what.substr(0, echo);
    return std::unexpected(std::string(what));
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  return std::unexpected("the text is not one JSON value");
}

}  // namespace torv
