#include "runtime/config_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <expected>
#include <filesystem>
#include <system_error>
#include <thread>

#include "runtime/text.hpp"
#include "runtime/write_all.hpp"

namespace torv {
namespace {

// How long a run waits for another holder of the lock, and how often it
// looks again meanwhile.
constexpr std::chrono::seconds kLockWait{5};
constexpr std::chrono::milliseconds kLockPoll{20};

std::string os_error_text(int error) { return lossy_utf8(std::error_code(error, std::generic_category()).message()); }

CliError write_error(const std::string& path, const std::string& why) {
  return CliError::usage("Failed to write Torvane config at " + lossy_utf8(path) + ": " + why);
}

CliError directory_error(const std::string& directory, int error) {
  return CliError::usage("Failed to create Torvane config directory " + lossy_utf8(directory) + ": " +
                         os_error_text(error));
}

struct TempFile {
  int fd;
  std::filesystem::path path;
};

// A new file beside the target, created exclusively with mode 0600.
std::expected<TempFile, int> create_temp_file(const std::filesystem::path& directory) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ".torv-config-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" +
                             std::to_string(attempt) + ".tmp";
    std::filesystem::path candidate = directory / name;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return TempFile{fd, std::move(candidate)};
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

// The most symbolic links followed from the config path to the file itself,
// as the kernel allows on a path.
constexpr int kMaxLinkHops = 40;

// The file that `path` finally names: each symbolic link at the end of the
// path is followed (a relative one from its own directory), also one that
// dangles, whose target is then the file to create. The directories on the
// way are left to the kernel.
std::expected<std::filesystem::path, int> final_link_target(std::filesystem::path path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return std::unexpected(error.value());
    path = target.is_absolute() ? std::move(target) : path.parent_path() / target;
  }
  return std::unexpected(ELOOP);
}

// Creates `directory` and every missing ancestor with mode 0700, set exactly
// rather than through the umask: a config directory that others could write
// to would let them plant a config whose api_url receives the next token.
// A part that exists must be a directory or a link to one; it is left as it is.
std::expected<void, int> create_private_directories(const std::filesystem::path& directory) {
  std::filesystem::path walked;
  for (const auto& part : directory) {
    walked /= part;
    if (::mkdir(walked.c_str(), 0700) == 0) {
      if (::chmod(walked.c_str(), 0700) != 0) return std::unexpected(errno);
      continue;
    }
    if (errno != EEXIST) return std::unexpected(errno);
    // A file, or a link that dangles, is in the way of the directory.
    struct stat info{};
    if (::stat(walked.c_str(), &info) != 0) return std::unexpected(errno == ENOENT ? ENOTDIR : errno);
    if (!S_ISDIR(info.st_mode)) return std::unexpected(ENOTDIR);
  }
  return {};
}

// The file that `path` finally names and its directory, created when missing.
Result<std::filesystem::path> prepare_target(const std::string& path) {
  auto target = final_link_target(path);
  if (!target) return std::unexpected(write_error(path, os_error_text(target.error())));
  const std::filesystem::path directory = target->parent_path();
  if (!directory.empty()) {
    if (auto created = create_private_directories(directory); !created)
      return std::unexpected(directory_error(directory.string(), created.error()));
  }
  return std::move(*target);
}

// Writes `text` to a new file in the target's directory, flushes it to disk,
// gives it mode 0600 and renames it over the target, so the old file stays
// whole until the new one is complete. `target` is a file, never a link.
std::expected<void, int> replace_file(const std::filesystem::path& target, std::string_view text) {
  auto temp = create_temp_file(target.parent_path());
  if (!temp) return std::unexpected(temp.error());
  UniqueFd file(temp->fd);
  const auto fail = [&](int error) -> std::expected<void, int> {
    ::unlink(temp->path.c_str());
    return std::unexpected(error);
  };
  if (auto written = write_all(file.get(), text); !written) return fail(written.error());
  if (::fsync(file.get()) != 0) return fail(errno);
  // The creation mode went through the umask; set exactly 0600.
  if (::fchmod(file.get(), 0600) != 0) return fail(errno);
  if (const int error = file.close(); error != 0) return fail(error);
  if (::rename(temp->path.c_str(), target.c_str()) != 0) return fail(errno);
  return {};
}

// Takes the lock on an open directory, looking again every few milliseconds
// until the wait is over; false when another holder kept it all that time.
std::expected<bool, int> lock_within_wait(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return std::unexpected(errno);
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockPoll);
  }
  return true;
}

}  // namespace

Result<void> store_config_text(const std::string& path, std::string_view text) {
  const auto target = prepare_target(path);
  if (!target) return std::unexpected(target.error());
  if (auto replaced = replace_file(*target, text); !replaced)
    return std::unexpected(write_error(path, os_error_text(replaced.error())));
  return {};
}

ConfigLock::ConfigLock(int fd) : fd_(fd) {}

Result<ConfigLock> ConfigLock::acquire(const std::string& path) {
  const auto target = prepare_target(path);
  if (!target) return std::unexpected(target.error());
  std::filesystem::path directory = target->parent_path();
  if (directory.empty()) directory = ".";
  // Read-only, so that a directory the run may not write to can still be
  // locked; the write then fails with its own error.
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ConfigLock(-1);
  ConfigLock lock(fd);
  const auto locked = lock_within_wait(fd);
  if (!locked) return ConfigLock(-1);
  if (!*locked)
    return std::unexpected(write_error(
        path, "another process holds the config's lock on the directory " + lossy_utf8(directory.string())));
  return lock;
}

}  // namespace torv
