// Preloaded into a run of the binary (LD_PRELOAD), this makes the local file
// system answer as an NFS home directory does where the config store looks:
// - flock is a whole-file byte-range lock there, so an exclusive lock needs a
//   descriptor open for writing and a shared one a descriptor open for
//   reading (EBADF otherwise);
// - there are no unnamed files (open with O_TMPFILE fails with EOPNOTSUPP);
// - rename takes no flags (renameat2 with any flag fails with EINVAL).
// Everything else goes to the C library unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdarg>

namespace {

template <class Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool is_unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

// The mode argument, present when the flags create a file.
mode_t mode_of(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || is_unnamed(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int refused(int error) {
  errno = error;
  return -1;
}

// Opens as `openat` does, but refuses unnamed files.
int open_named_only(int directory, const char* path, int flags, mode_t mode) {
  using OpenAt = int (*)(int, const char*, int, ...);
  static const auto next = next_definition<OpenAt>("openat");
  if (is_unnamed(flags)) return refused(EOPNOTSUPP);
  return next(directory, path, flags, mode);
}

}  // namespace

extern "C" {

int flock(int fd, int operation) {
  using Flock = int (*)(int, int);
  static const auto next = next_definition<Flock>("flock");
  const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
  if (((operation & LOCK_EX) != 0 && access == O_RDONLY) || ((operation & LOCK_SH) != 0 && access == O_WRONLY))
    return refused(EBADF);
  return next(fd, operation);
}

// The binary calls these two (and no other open of the C library's).
int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  return open_named_only(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  return open_named_only(directory, path, flags, mode);
}

int renameat2(int old_directory, const char* old_path, int new_directory, const char* new_path, unsigned flags) {
  using RenameAt2 = int (*)(int, const char*, int, const char*, unsigned);
  static const auto next = next_definition<RenameAt2>("renameat2");
  if (flags != 0) return refused(EINVAL);
  return next(old_directory, old_path, new_directory, new_path, flags);
}

}  // extern "C"
