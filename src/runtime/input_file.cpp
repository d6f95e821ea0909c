#include "runtime/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <system_error>

#include "json/growth.hpp"
#include "runtime/text.hpp"
#include "runtime/unique_fd.hpp"

namespace torv {
namespace {

// One read() call asks for at most this much, so that a huge file is not
// read in a single call that the kernel would cut short anyway.
constexpr std::size_t kReadChunk = std::size_t{1} << 24;

// The C library's text follows the locale: it is outside bytes like any other.
std::string os_error_text(int error) { return lossy_utf8(std::generic_category().message(error)); }

// Fills `data` from `fd` until `capacity` bytes are held or the source ends;
// the count held, or errno.
std::expected<std::size_t, int> read_into(int fd, char* data, std::size_t capacity) {
  std::size_t filled = 0;
  while (filled < capacity) {
    const ssize_t got = ::read(fd, data + filled, std::min(capacity - filled, kReadChunk));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

// The first `size` bytes in one allocation, without clearing it first.
std::expected<std::string, std::string> read_known_size(int fd, std::size_t size) {
  std::string content;
  int error = 0;
  content.resize_and_overwrite(size, [&](char* data, std::size_t capacity) {
    advise_huge_pages(data, capacity);
    auto filled = read_into(fd, data, capacity);
    if (filled) return *filled;
    error = filled.error();
    return std::size_t{0};
  });
  if (error != 0) return std::unexpected(os_error_text(error));
  return content;
}

// Appends what `fd` still yields to `content`, straight into its storage,
// refused once more than `max_more` bytes have come. The string grows only
// for a source that has more to give (one byte read ahead tells), so a file
// that held just its recorded size keeps its single allocation; it grows as
// a reply body does, never past the bound.
std::expected<void, std::string> read_rest(int fd, std::string& content, std::size_t max_more, std::string_view what) {
  const std::size_t limit = content.size() + max_more;
  for (;;) {
    const std::size_t held = content.size();
    const std::size_t room = std::min(content.capacity(), limit);
    if (held == room) {
      char ahead = 0;
      auto got = read_into(fd, &ahead, 1);
      if (!got) return std::unexpected(os_error_text(got.error()));
      if (*got == 0) return {};
      if (held == limit) return std::unexpected("the " + std::string(what) + " is " + size_limit_text(max_more));
      reserve_grown(content, held + 1, limit);
      content.push_back(ahead);
      continue;
    }
    const std::size_t step = room - held;
    int error = 0;
    std::size_t got = 0;
    content.resize_and_overwrite(held + step, [&](char* data, std::size_t) {
      auto filled = read_into(fd, data + held, step);
      if (filled) got = *filled;
      else error = filled.error();
      return held + got;
    });
    if (error != 0) return std::unexpected(os_error_text(error));
    if (got < step) return {};
  }
}

// The text of a document read as `bytes`, parsed as exactly one JSON value.
std::expected<Json, DocumentError> document_from(std::expected<std::string, std::string> bytes) {
  auto text = bytes ? utf8_text(std::move(*bytes)) : std::move(bytes);
  if (!text) return std::unexpected(DocumentError{DocumentError::Step::Read, std::move(text.error())});
  auto document = parse_json_document(*text);
  if (!document) return std::unexpected(DocumentError{DocumentError::Step::Parse, std::move(document.error())});
  return std::move(*document);
}

// The whole content of the open `fd`. A regular file's size on record is
// read in one allocation; what follows it (a file that grew, or one whose
// size is not on record, as in /proc) counts as a source of unknown size.
std::expected<std::string, std::string> read_all(int fd, std::string_view what) {
  struct stat info{};
  if (::fstat(fd, &info) != 0) return std::unexpected(os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(os_error_text(EISDIR));
  const auto size_on_record = S_ISREG(info.st_mode) ? static_cast<std::uintmax_t>(info.st_size) : 0;
  try {
    if (size_on_record > std::string().max_size()) return std::unexpected(os_error_text(ENOMEM));
    auto content = read_known_size(fd, static_cast<std::size_t>(size_on_record));
    if (!content || content->size() < size_on_record) return content;
    if (auto rest = read_rest(fd, *content, kMaxStreamBytes, what); !rest) return std::unexpected(rest.error());
    return content;
  } catch (const std::bad_alloc&) {
    return std::unexpected(os_error_text(ENOMEM));
  } catch (const std::length_error&) {
    return std::unexpected(os_error_text(ENOMEM));
  }
}

}  // namespace

std::string size_limit_text(std::size_t max_bytes) {
  if (max_bytes % kMebibyte == 0) return "larger than " + std::to_string(max_bytes / kMebibyte) + " MiB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

std::expected<std::optional<std::string>, std::string> read_input_file_if_present(const std::string& path) {
  // Opened blocking: a FIFO waits here for its writer, then reads to its end.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return std::unexpected(os_error_text(errno));
  }
  auto content = read_all(fd.get(), "file");
  if (!content) return std::unexpected(content.error());
  return std::optional<std::string>(std::move(*content));
}

std::expected<std::string, std::string> read_input_file(const std::string& path) {
  auto content = read_input_file_if_present(path);
  if (!content) return std::unexpected(content.error());
  if (!*content) return std::unexpected(os_error_text(ENOENT));
  return std::move(**content);
}

std::expected<std::string, std::string> read_input_stream(int fd) { return read_all(fd, "input"); }

std::expected<std::string, std::string> read_input_stream_up_to(int fd, std::size_t max_bytes) {
  std::string content;
  if (auto read = read_rest(fd, content, max_bytes, "input"); !read) return std::unexpected(read.error());
  return content;
}

std::expected<std::string, std::string> utf8_text(std::string bytes) {
  if (!is_valid_utf8(bytes)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return bytes;
}

std::expected<Json, DocumentError> read_json_document(const std::string& path) {
  return document_from(read_input_file(path));
}

std::expected<Json, DocumentError> read_json_document_from(int fd) { return document_from(read_input_stream(fd)); }

}  // namespace torv
