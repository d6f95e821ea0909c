#pragma once
// Execution of the `capture` commands: capture a text (JSON POST) or a file
// (multipart POST), each with one fallback path and a completed receipt, and
// the processing status of a capture.
#include <optional>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct CaptureCommands;

Result<Output> run_capture(const GlobalOptions& cli, const CaptureCommands& command);

struct CaptureFile {
  std::string bytes;
  std::string file_name;  // the last path component, lossy UTF-8
};

// The file at `path` (already expanded), checked in order: it exists
// (symbolic links followed), it is a regular file, it can be read (whole,
// whatever its size), it has a file name. Every failure is a usage error naming the
// path.
Result<CaptureFile> read_capture_file(const std::string& path);

// The text fields sent before the file part: "instructions" (trimmed, when
// not blank) and "tags" (the normalised tags as a compact JSON array, when
// there are any).
Result<std::vector<std::pair<std::string, std::string>>> capture_upload_fields(
    const std::optional<std::string>& instructions, const std::vector<std::string>& tags);

}  // namespace torv
