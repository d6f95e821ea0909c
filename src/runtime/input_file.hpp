#pragma once
// Local inputs (the config file, the file to capture, a JSON input document,
// standard input), all read by one reader, and the JSON input documents
// (`task-assertions bulk-review`, `calendar events upsert`) read and parsed
// by one document reader. A regular file is read whole,
// whatever its size, into one allocation of the size on record. A source
// whose size is not known up front (a pipe, a FIFO, a character device) is
// read to its end and refused past kMaxStreamBytes; a FIFO is waited on until
// its writer comes, as `cat` does. Failures come back as a short reason text
// that the caller places into its own message.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace torv {

inline constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// The most bytes read from a source without a size on record.
inline constexpr std::size_t kMaxStreamBytes = 256 * kMebibyte;

// The whole content of the file at `path` (already expanded), or the reason
// it cannot be read: the operating system's error text, or a note that a
// source without a known size passed kMaxStreamBytes.
std::expected<std::string, std::string> read_input_file(const std::string& path);

// As read_input_file, except that a file that does not exist gives none.
std::expected<std::optional<std::string>, std::string> read_input_file_if_present(const std::string& path);

// All that the open descriptor `fd` yields (standard input, say), bounded
// as a source without a known size unless it is a regular file.
std::expected<std::string, std::string> read_input_stream(int fd);

// At most `max_bytes` bytes that the open descriptor `fd` yields; more is
// refused after reading one byte past the bound, never further, so that an
// endless source ends too.
std::expected<std::string, std::string> read_input_stream_up_to(int fd, std::size_t max_bytes);

// The bytes as text: a local text input (the config file, an input document)
// that is not UTF-8 is refused as a source that cannot be read, before any
// parsing, with the reason "stream did not contain valid UTF-8".
std::expected<std::string, std::string> utf8_text(std::string bytes);

// Why an input document was refused: it could not be read as UTF-8 text, or
// its text is not exactly one JSON value. `reason` is the reader's or the
// JSON reader's text; the caller places it into its own message.
struct DocumentError {
  enum class Step { Read, Parse };
  Step step;
  std::string reason;
};

// The JSON input document in the file at `path` (already expanded), or in
// all that the open descriptor `fd` yields (standard input).
std::expected<Json, DocumentError> read_json_document(const std::string& path);
std::expected<Json, DocumentError> read_json_document_from(int fd);

// "larger than 256 MiB" for 256 * kMebibyte: how a size bound is shown.
std::string size_limit_text(std::size_t max_bytes);

}  // namespace torv
