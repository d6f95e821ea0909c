#pragma once
// The config file on disk: one read-change-write of it at a time, under a
// lock that only those who may read the file can hold, with its new text put
// in whole.
#include <functional>
#include <optional>
#include <string>

#include "runtime/cli_error.hpp"

namespace torv {

// What one change makes of the config: its new text, or none when there is
// nothing to write.
using ConfigChange = std::function<Result<std::optional<std::string>>()>;

// Reads, changes and writes the config at `path` as one step among the runs
// that do the same. `change` runs under an exclusive flock on the file that
// `path` finally names (links are followed and stay links), reads the file
// and returns the new text, which is renamed in, mode 0600, before the lock
// goes; the old text stays whole until the new one is complete. Only a
// process that may open that file can hold or block the lock, and a killed
// holder releases it. Missing directories are created first (mode 0700).
// While no file exists there is nothing to lock: the new file is then linked
// in only if no other run created one meanwhile, and `change` runs again on
// that run's file. The wait for another holder is bounded; a file system that
// refuses locks goes on without one, and the last writer's text remains.
Result<void> change_config_file(const std::string& path, const ConfigChange& change);

// Whether a writer of the config at `path` may have been killed between
// naming its new file and renaming it over the config, and so left a copy of
// the config, tokens included, beside it: a file of the running user's under
// one of the few names writers use. `change_config_file` removes such a copy
// once its writer is gone, written or not; other users' files stay.
bool has_leftover_copy(const std::string& path);

}  // namespace torv
