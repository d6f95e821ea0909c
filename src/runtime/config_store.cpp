#include "runtime/config_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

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

// A name of its own for one writer, for when other files hold every copy
// name of the config (see `copy_names`): no later run looks for it.
std::filesystem::path unique_temp_path(const std::filesystem::path& directory, int attempt) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return directory / (".torv-config-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" +
                      std::to_string(attempt) + ".tmp");
}

// How many copy names a config has (see `copy_names`).
constexpr int kCopyNames = 16;

// The names under which a writer puts its complete new text just before it
// moves it over the config, so that the next run finds what a writer killed
// in between left: a few fixed names per config file, derived from its name
// by a fixed hash (FNV-1a), and so of one length for every config, however
// long its name. A writer takes the first that is free; others may hold some
// of them (in a directory others may write), so a run looks at each, never
// at the rest of the directory.
using CopyNames = std::array<std::string, kCopyNames>;

CopyNames copy_names(const std::filesystem::path& target) {
  const std::filesystem::path file_name = target.filename();
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const unsigned char byte : file_name.native()) hash = (hash ^ byte) * 0x100000001b3u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  const std::string stem = (target.parent_path() / (std::string(".torv-config-") + hex)).native();
  CopyNames names;
  for (int slot = 0; slot < kCopyNames; ++slot)
    names[slot] = stem + (slot == 0 ? std::string(".tmp") : "-" + std::to_string(slot) + ".tmp");
  return names;
}

std::filesystem::path directory_of(const std::filesystem::path& target) {
  std::filesystem::path directory = target.parent_path();
  return directory.empty() ? std::filesystem::path(".") : directory;
}

// The name under /proc that reaches the very file open as `fd`.
std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `info` is what this user's writers leave: a regular file of the
// running user. Anything else under a copy name is another user's, or no
// copy: it is never opened, followed or removed.
bool is_own_file(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == ::geteuid(); }

// Whether `name` holds a copy that one of this user's writers left: an own
// regular file.
bool has_own_file(const std::string& name) {
  struct stat info{};
  return ::lstat(name.c_str(), &info) == 0 && is_own_file(info);
}

// A descriptor of the file open as `file` (whose status is `info`) that can
// take an exclusive flock on NFS too: its client makes flock a whole-file
// byte-range lock, which needs the file open for writing. So a regular file
// of the running user's is opened again for writing, through /proc, which
// reaches the very file of `file` whatever its name is by now. Nothing is
// ever written or truncated through it: the lock is its only use. Any other
// file, or one that cannot be opened for writing, keeps `file`, which locks
// wherever flock needs no more than a read.
UniqueFd lockable(UniqueFd file, const struct stat& info) {
  if (!is_own_file(info)) return file;
  UniqueFd writable(::open(proc_path(file.get()).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened{};
  if (writable.get() < 0 || ::fstat(writable.get(), &opened) != 0 || !same_file(info, opened)) return file;
  return writable;
}

// Removes the copy under `name` if a writer of this user's left it there
// and no longer runs. A writer holds a flock on its new file until it is
// moved in, so a file that can be locked is a killed writer's; where the
// file system refuses locks, a copy is left as it is.
std::expected<void, int> remove_ended_copy(const std::string& name) {
  struct stat seen{};
  if (::lstat(name.c_str(), &seen) != 0 || !is_own_file(seen)) return {};
  UniqueFd file(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened{};
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !same_file(seen, opened)) return {};
  const UniqueFd lock = lockable(std::move(file), opened);
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return {};
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) return std::unexpected(errno);
  return {};
}

// Marks the new file `fd` as one a writer still works on (see
// `remove_ended_copy`). False when someone else holds its lock: a run that
// found it under its name before this writer locked it, and removes it.
bool claim_new_file(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  return errno != EWOULDBLOCK;  // no locks on this file system: nothing to mark
}

// Gives exactly mode 0600 to a new file (its creation mode went through the
// umask), writes `text` to it and flushes it to disk.
std::expected<void, int> fill_file(int fd, std::string_view text) {
  if (::fchmod(fd, 0600) != 0) return std::unexpected(errno);
  if (auto written = write_all(fd, text); !written) return written;
  if (::fsync(fd) != 0) return std::unexpected(errno);
  return {};
}

// A complete new file with no name in `directory`, claimed for this writer:
// a writer killed before it is linked in leaves nothing on disk.
std::expected<UniqueFd, int> unnamed_file(const std::filesystem::path& directory, std::string_view text) {
  const int fd = ::open(directory.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno);
  UniqueFd file(fd);
  claim_new_file(fd);
  if (auto filled = fill_file(file.get(), text); !filled) return std::unexpected(filled.error());
  return file;
}

// Gives the unnamed file `fd` the name `name`, which must be free (EEXIST
// otherwise): through /proc, or, where that is not mounted, by the
// descriptor itself, which needs a privilege.
std::expected<void, int> link_unnamed(int fd, const std::filesystem::path& name) {
  if (::linkat(AT_FDCWD, proc_path(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
  if (errno != ENOENT) return std::unexpected(errno);
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return {};
  return std::unexpected(errno);
}

// A complete file holding `text`, claimed for this writer, under `name`,
// which must be free (EEXIST otherwise, also when another run removed the
// file before the claim); nothing is left under it after a failure. The
// descriptor keeps the claim until it is closed.
std::expected<UniqueFd, int> named_file(const std::filesystem::path& name, std::string_view text) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno);
  UniqueFd file(fd);
  // A run that locked the new file before this writer did may have removed
  // it, and another writer may hold the name now.
  struct stat opened{}, named{};
  if (!claim_new_file(fd) || ::fstat(fd, &opened) != 0 || ::lstat(name.c_str(), &named) != 0 ||
      !same_file(opened, named))
    return std::unexpected(EEXIST);
  if (auto filled = fill_file(fd, text); !filled) {
    ::unlink(name.c_str());
    return std::unexpected(filled.error());
  }
  return file;
}

// A new file for the config at `target` under the first of its copy names
// that `give_name` can take, which fails with EEXIST on a name that exists;
// when other files hold all of them, under a name of this writer's own.
template <typename GiveName>
std::expected<std::filesystem::path, int> name_new_file(const std::filesystem::path& target, GiveName give_name) {
  const CopyNames copies = copy_names(target);
  for (int attempt = 0; attempt < kCopyNames + 100; ++attempt) {
    std::filesystem::path name =
        attempt < kCopyNames ? std::filesystem::path(copies[attempt]) : unique_temp_path(directory_of(target), attempt);
    auto given = give_name(name);
    if (given) return name;
    if (given.error() != EEXIST) return std::unexpected(given.error());
  }
  return std::unexpected(EEXIST);
}

// A complete new file holding `text` under a copy name of `target`; `claim`
// keeps it claimed for this writer until it is moved in.
std::expected<std::filesystem::path, int> named_copy(const std::filesystem::path& target, std::string_view text,
                                                     std::optional<UniqueFd>& claim) {
  return name_new_file(target, [&](const std::filesystem::path& name) -> std::expected<void, int> {
    auto file = named_file(name, text);
    if (!file) return std::unexpected(file.error());
    claim.emplace(std::move(*file));
    return {};
  });
}

// Renames the complete file `name` over `target`; `name` is gone after a
// failure.
std::expected<void, int> rename_over(const std::filesystem::path& name, const std::filesystem::path& target) {
  if (::rename(name.c_str(), target.c_str()) == 0) return {};
  const int error = errno;
  ::unlink(name.c_str());
  return std::unexpected(error);
}

// Replaces `target` with `text`. The new file is complete before it gets a
// name, a copy name, which it keeps only until the rename. Where the file
// system has no unnamed files, it is written under that name.
std::expected<void, int> replace_file(const std::filesystem::path& target, std::string_view text) {
  std::optional<UniqueFd> claim = std::nullopt;
  std::expected<std::filesystem::path, int> name = std::unexpected(0);
  if (auto file = unnamed_file(directory_of(target), text)) {
    name = name_new_file(target, [&](const std::filesystem::path& free) { return link_unnamed(file->get(), free); });
    claim.emplace(std::move(*file));
  }
  if (!name) name = named_copy(target, text, claim);
  if (!name) return std::unexpected(name.error());
  return rename_over(*name, target);
}

// Moves the complete file `name` to the free name `target`; `name` is gone
// afterwards. False when another run took `target` first.
std::expected<bool, int> move_to_free_name(const std::filesystem::path& name, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // No rename that refuses to replace here: a second name, made only where
    // the name is free.
    if (::link(name.c_str(), target.c_str()) == 0) {
      ::unlink(name.c_str());
      return true;
    }
    error = errno;
    // Nor second names: a rename, over whatever came meanwhile.
    if (error == EPERM || error == EOPNOTSUPP) {
      if (::rename(name.c_str(), target.c_str()) == 0) return true;
      error = errno;
    }
  }
  ::unlink(name.c_str());
  if (error == EEXIST) return false;
  return std::unexpected(error);
}

// Creates `target`, which did not exist, holding `text`: false when another
// run created it first. The file appears whole or not at all.
std::expected<bool, int> create_new_file(const std::filesystem::path& target, std::string_view text) {
  if (auto file = unnamed_file(directory_of(target), text)) {
    const auto linked = link_unnamed(file->get(), target);
    if (linked) return true;
    if (linked.error() == EEXIST) return false;
  }
  // No unnamed files here: a named one, moved in.
  std::optional<UniqueFd> claim = std::nullopt;
  const auto name = named_copy(target, text, claim);
  if (!name) return std::unexpected(name.error());
  return move_to_free_name(*name, target);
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

  // Removes the copies that this user's writers killed before their rename
  // left; what other users keep under those names stays.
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
    // nothing else is opened for writing, and only the user's own regular
    // file is opened again to be locked.
    UniqueFd file(::open(target->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return unlocked(errno == ENOENT ? Found::kNoFile : Found::kUnlocked);
    struct stat opened{};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return unlocked(Found::kUnlocked);
    UniqueFd lock = lockable(std::move(file), opened);
    const auto locked = lock_before(lock.get(), deadline);
    if (!locked) return unlocked(Found::kUnlocked);
    // A writer that held the lock meanwhile renamed a new file in: the lock
    // counts only on the file that the path names now.
    struct stat named{};
    if (*locked && ::stat(target->c_str(), &named) == 0 && same_file(opened, named))
      return ConfigLock(path, *target, Found::kLocked, std::move(lock));
    if (!*locked || std::chrono::steady_clock::now() >= deadline)
      return std::unexpected(
          write_error(path, "another process holds the config's lock on " + lossy_utf8(target->string())));
  }
}

Result<bool> ConfigLock::store(std::string_view text) const {
  // A killed writer's copy goes first, also before a first write: its own
  // flock tells whether its writer still runs.
  if (found_ != Found::kUnlocked)
    if (auto removed = remove_leftover(); !removed) return std::unexpected(removed.error());
  std::expected<bool, int> stored = true;
  if (found_ == Found::kNoFile) stored = create_new_file(target_, text);
  else if (auto replaced = replace_file(target_, text); !replaced) stored = std::unexpected(replaced.error());
  if (!stored) return std::unexpected(write_error(path_, os_error_text(stored.error())));
  return *stored;
}

Result<void> ConfigLock::remove_leftover() const {
  for (const std::string& copy : copy_names(target_)) {
    if (auto removed = remove_ended_copy(copy); !removed)
      return std::unexpected(write_error(path_, os_error_text(removed.error())));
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
  if (!target) return false;
  return std::ranges::any_of(copy_names(*target), has_own_file);
}

}  // namespace torv
