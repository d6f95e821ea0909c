#include "runtime/config_store.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/text.hpp"
#include "runtime/unique_fd.hpp"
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

// A new named file beside the target, created exclusively with mode 0600.
std::expected<UniqueFd, int> create_named_file(const std::filesystem::path& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno);
  return UniqueFd(fd);
}

// A name of its own for one writer, for the writes that hold no lock.
std::filesystem::path unique_temp_path(const std::filesystem::path& directory, int attempt) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return directory / (".torv-config-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" +
                      std::to_string(attempt) + ".tmp");
}

// The name under which the holder of a config's lock puts its new text just
// before renaming it over the config: one fixed name per config file, so that
// the next holder finds what a writer killed in between left. It is derived
// from the file's name by a fixed hash (FNV-1a), and so has the same length
// for every config, however long its name.
std::filesystem::path leftover_path(const std::filesystem::path& target) {
  const std::string name = target.filename().native();
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const unsigned char byte : name) hash = (hash ^ byte) * 0x100000001b3u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return target.parent_path() / (std::string(".torv-config-") + hex + ".tmp");
}

std::filesystem::path directory_of(const std::filesystem::path& target) {
  std::filesystem::path directory = target.parent_path();
  return directory.empty() ? std::filesystem::path(".") : directory;
}

// The process that wrote `name`, when it is a name of a writer's own (see
// `unique_temp_path`).
std::optional<pid_t> unique_temp_writer(std::string_view name) {
  constexpr std::string_view kPrefix = ".torv-config-", kSuffix = ".tmp";
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const std::size_t dashes = static_cast<std::size_t>(std::ranges::count(name, '-'));
  if (dashes != 2 || !std::ranges::all_of(name, [](char c) { return c == '-' || (c >= '0' && c <= '9'); }))
    return std::nullopt;
  pid_t pid = 0;
  const auto digits = name.substr(0, name.find('-'));
  if (std::from_chars(digits.data(), digits.data() + digits.size(), pid).ec != std::errc{} || pid <= 0)
    return std::nullopt;
  return pid;
}

// The copies of the config that writers killed before their rename left
// beside `target`: the name its lock holders use, and the names of their own
// that writers use where the file system has no unnamed files, of processes
// that no longer run. A directory that cannot be listed shows only the first.
std::vector<std::filesystem::path> leftover_copies(const std::filesystem::path& target) {
  std::vector<std::filesystem::path> copies;
  struct stat info{};
  if (std::filesystem::path fixed = leftover_path(target); ::lstat(fixed.c_str(), &info) == 0)
    copies.push_back(std::move(fixed));
  std::error_code error;
  std::filesystem::directory_iterator entry(directory_of(target), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const auto writer = unique_temp_writer(entry->path().filename().native());
    if (writer && ::kill(*writer, 0) != 0 && errno == ESRCH) copies.push_back(entry->path());
  }
  return copies;
}

// Writes `text` to a new file, flushes it to disk and gives it exactly mode
// 0600 (its creation mode went through the umask).
std::expected<void, int> fill_file(int fd, std::string_view text) {
  if (auto written = write_all(fd, text); !written) return written;
  if (::fsync(fd) != 0) return std::unexpected(errno);
  if (::fchmod(fd, 0600) != 0) return std::unexpected(errno);
  return {};
}

// A complete new file with no name in `directory`: a writer killed before it
// is linked in leaves nothing on disk.
std::expected<UniqueFd, int> unnamed_file(const std::filesystem::path& directory, std::string_view text) {
  const int fd = ::open(directory.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno);
  UniqueFd file(fd);
  if (auto filled = fill_file(file.get(), text); !filled) return std::unexpected(filled.error());
  return file;
}

// Gives the unnamed file `fd` the name `name`, which must be free (EEXIST
// otherwise): through /proc, or, where that is not mounted, by the
// descriptor itself, which needs a privilege.
std::expected<void, int> link_unnamed(int fd, const std::filesystem::path& name) {
  const std::string by_proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, by_proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
  if (errno != ENOENT) return std::unexpected(errno);
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return {};
  return std::unexpected(errno);
}

// A complete file holding `text` under `name`, a free name; nothing is left
// under it after a failure.
std::expected<void, int> named_file(const std::filesystem::path& name, std::string_view text) {
  auto file = create_named_file(name);
  if (!file) return std::unexpected(file.error());
  auto filled = fill_file(file->get(), text);
  const int closed = file->close();
  if (filled && closed == 0) return {};
  ::unlink(name.c_str());
  return std::unexpected(filled ? closed : filled.error());
}

// A complete file holding `text` under a name of this writer's own beside
// `target`, another name tried while the one tried is taken.
std::expected<std::filesystem::path, int> unique_named_file(const std::filesystem::path& target,
                                                            std::string_view text) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = unique_temp_path(directory_of(target), attempt);
    auto written = named_file(name, text);
    if (written) return name;
    if (written.error() != EEXIST) return std::unexpected(written.error());
  }
  return std::unexpected(EEXIST);
}

// Renames the complete file `name` over `target`; `name` is gone after a
// failure.
std::expected<void, int> rename_over(const std::filesystem::path& name, const std::filesystem::path& target) {
  if (::rename(name.c_str(), target.c_str()) == 0) return {};
  const int error = errno;
  ::unlink(name.c_str());
  return std::unexpected(error);
}

// Replaces the locked `target` with `text`. The new file is complete before
// it gets a name, the leftover name, which it keeps only until the rename.
// Where the file system has no unnamed files, it is written under that name.
std::expected<void, int> replace_locked_file(const std::filesystem::path& target, std::string_view text) {
  const std::filesystem::path name = leftover_path(target);
  auto file = unnamed_file(directory_of(target), text);
  if (!file || !link_unnamed(file->get(), name)) {
    if (auto written = named_file(name, text); !written) return written;
  }
  return rename_over(name, target);
}

// Replaces `target` with `text` without a lock, through a name of this
// writer's own: of two such writers the last one's text remains.
std::expected<void, int> replace_unlocked_file(const std::filesystem::path& target, std::string_view text) {
  const auto name = unique_named_file(target, text);
  if (!name) return std::unexpected(name.error());
  return rename_over(*name, target);
}

// Moves the complete file `name` to the free name `target`: false when
// another run took `target` first. A file system that cannot refuse to
// replace, nor make a second name, renames over it.
std::expected<bool, int> move_to_free_name(const std::filesystem::path& name, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(errno);
  if (::link(name.c_str(), target.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EPERM && errno != EOPNOTSUPP) return std::unexpected(errno);
  if (::rename(name.c_str(), target.c_str()) == 0) return true;
  return std::unexpected(errno);
}

// Creates `target`, which did not exist, holding `text`: false when another
// run created it first. The file appears whole or not at all.
std::expected<bool, int> create_new_file(const std::filesystem::path& target, std::string_view text) {
  if (auto file = unnamed_file(directory_of(target), text)) {
    const auto linked = link_unnamed(file->get(), target);
    if (linked) return true;
    if (linked.error() == EEXIST) return false;
  }
  // No unnamed files here: a named one of this writer's own, moved in.
  const auto name = unique_named_file(target, text);
  if (!name) return std::unexpected(name.error());
  const auto moved = move_to_free_name(*name, target);
  ::unlink(name->c_str());  // after a link, the second name; else the whole file
  return moved;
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

// Takes the lock on an open file, looking again every few milliseconds until
// `deadline`; false when another holder kept it all that time.
std::expected<bool, int> lock_before(int fd, std::chrono::steady_clock::time_point deadline) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return std::unexpected(errno);
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockPoll);
  }
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The claim on the config file that one read-change-write holds.
class ConfigLock {
 public:
  // Waits a few seconds at most for another holder. A file that cannot be
  // opened or is no regular file gives no lock (the read then reports what is
  // wrong), and so does a file system that refuses locks.
  static Result<ConfigLock> acquire(const std::string& path);

  // Puts `text` in the file: over it when one existed, else as a new file.
  // False when another run created the file first.
  Result<bool> store(std::string_view text) const;

  // Removes the copy that a writer killed before its rename left.
  Result<void> remove_leftover() const;

 private:
  enum class Found { kNoFile, kLocked, kUnlocked };
  ConfigLock(std::string path, std::filesystem::path target, Found found, UniqueFd fd);

  std::string path_;              // as given, for messages
  std::filesystem::path target_;  // the file itself, never a link
  Found found_;
  UniqueFd fd_;
};

ConfigLock::ConfigLock(std::string path, std::filesystem::path target, Found found, UniqueFd fd)
    : path_(std::move(path)), target_(std::move(target)), found_(found), fd_(std::move(fd)) {}

Result<ConfigLock> ConfigLock::acquire(const std::string& path) {
  auto target = prepare_target(path);
  if (!target) return std::unexpected(target.error());
  const auto unlocked = [&](Found found) { return ConfigLock(path, *target, found, UniqueFd(-1)); };
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    // Read-only and without waiting for a writer, as a FIFO would make it:
    // the lock needs no more, and so no more than the read does.
    const int fd = ::open(target->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return unlocked(errno == ENOENT ? Found::kNoFile : Found::kUnlocked);
    UniqueFd file(fd);
    struct stat opened{};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return unlocked(Found::kUnlocked);
    const auto locked = lock_before(fd, deadline);
    if (!locked) return unlocked(Found::kUnlocked);
    // A writer that held the lock meanwhile renamed a new file in: the lock
    // counts only on the file that the path names now.
    struct stat named{};
    if (*locked && ::stat(target->c_str(), &named) == 0 && same_file(opened, named))
      return ConfigLock(path, *target, Found::kLocked, std::move(file));
    if (!*locked || std::chrono::steady_clock::now() >= deadline)
      return std::unexpected(
          write_error(path, "another process holds the config's lock on " + lossy_utf8(target->string())));
  }
}

Result<bool> ConfigLock::store(std::string_view text) const {
  std::expected<bool, int> stored = true;
  switch (found_) {
    case Found::kNoFile: stored = create_new_file(target_, text); break;
    case Found::kLocked:
      if (auto removed = remove_leftover(); !removed) return std::unexpected(removed.error());
      if (auto replaced = replace_locked_file(target_, text); !replaced) stored = std::unexpected(replaced.error());
      break;
    case Found::kUnlocked:
      if (auto replaced = replace_unlocked_file(target_, text); !replaced) stored = std::unexpected(replaced.error());
      break;
  }
  if (!stored) return std::unexpected(write_error(path_, os_error_text(stored.error())));
  return *stored;
}

Result<void> ConfigLock::remove_leftover() const {
  for (const auto& copy : leftover_copies(target_)) {
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT)
      return std::unexpected(write_error(path_, os_error_text(errno)));
  }
  return {};
}

// How often a first write may lose to another run that created the file, and
// so change that run's file, before giving up: the file then exists to be
// locked, so a second loss needs someone to remove it in between.
constexpr int kCreateAttempts = 10;

}  // namespace

Result<void> change_config_file(const std::string& path, const ConfigChange& change) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const auto lock = ConfigLock::acquire(path);
    if (!lock) return std::unexpected(lock.error());
    auto text = change();
    if (!text) return std::unexpected(text.error());
    if (!*text) return lock->remove_leftover();
    auto stored = lock->store(**text);
    if (!stored) return std::unexpected(stored.error());
    if (*stored) return {};
  }
  return std::unexpected(write_error(path, os_error_text(EEXIST)));
}

bool has_leftover_copy(const std::string& path) {
  const auto target = final_link_target(path);
  return target && !leftover_copies(*target).empty();
}

}  // namespace torv
