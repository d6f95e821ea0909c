#pragma once
// The config file on disk: where its text goes, and the lock that serialises
// the runs that read, change and write it.
#include <string>
#include <string_view>

#include "runtime/cli_error.hpp"
#include "runtime/unique_fd.hpp"

namespace torv {

// Puts `text` in the file that `path` finally names: a path that is a
// symbolic link (also a dangling one) stays a link. Missing directories are
// created with mode 0700; the new text, mode 0600, is renamed over the old
// file only once it is fully on disk.
Result<void> store_config_text(const std::string& path, std::string_view text);

// An exclusive flock on the directory that holds the file `path` finally
// names, the directory its new text is renamed into: every path to one file
// takes the same lock, and nothing is created for it. The kernel releases it
// when its holder ends, a killed one included.
class ConfigLock {
 public:
  // Creates the missing directories first, as a write does. Waits a few
  // seconds at most for another holder. A directory that cannot be opened or
  // locked at all gives no lock: the write then reports what is wrong.
  static Result<ConfigLock> acquire(const std::string& path);

 private:
  explicit ConfigLock(int fd);
  UniqueFd fd_;
};

}  // namespace torv
