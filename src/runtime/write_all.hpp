#pragma once
// Writing a whole text to a file descriptor, for the process's own output and
// for the configuration file.
#include <expected>
#include <string_view>

namespace torv {

// Writes all of `text` to `fd`, retrying on EINTR and after short writes;
// the errno of the first failing write otherwise.
std::expected<void, int> write_all(int fd, std::string_view text);

}  // namespace torv
