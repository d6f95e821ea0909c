#pragma once
// Local inputs of the commands (the file to capture, a JSON input document,
// standard input): read whole with a size bound. Failures come back as a
// short reason text that the caller places into its own message.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace torv {

inline constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// The whole content of the file at `path` (already expanded), or the reason
// it cannot be read: the operating system's error text, or a note that the
// file holds more than `max_bytes` bytes.
std::expected<std::string, std::string> read_input_file(const std::string& path, std::size_t max_bytes);

// All that the open descriptor `fd` yields (standard input, say), with the
// same bound.
std::expected<std::string, std::string> read_input_stream(int fd, std::size_t max_bytes);

// "larger than 16 MiB" for 16 * kMebibyte: how a size bound is shown.
std::string size_limit_text(std::size_t max_bytes);

}  // namespace torv
