/*
 * Builds the `capture` grammar: field tables for text and file captures, and a subcommand table
 * that maps `text`, `file` and `status` onto CaptureCommands, where `status` reuses the shared
 * status_get_fields record.
 */
#include "cli/capture.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

// Shared help strings keep the wording of the options common to `text` and `file` identical on
// both help pages.
constexpr std::string_view kInstructionsHelp = "Capture instructions.";
constexpr std::string_view kTagHelp = "Tag to attach to this capture; repeat or comma-separate.";

std::span<const Field<CaptureTextArgs>> capture_text_fields() {
  using R = CaptureTextArgs;
  static constexpr Field<R> rows[] = {
      words("text", "TEXT", &R::text, "Text to capture."),
      optional_text("instructions", "TEXT", &R::instructions, kInstructionsHelp),
      repeated_text("tags", "TAG", &R::tags, kTagHelp).named("tag"),
  };
  return rows;
}

std::span<const Field<CaptureFileArgs>> capture_file_fields() {
  using R = CaptureFileArgs;
  static constexpr Field<R> rows[] = {
      path_positional("path", "PATH", &R::path, "Path to the file to upload."),
      optional_text("instructions", "TEXT", &R::instructions, kInstructionsHelp),
      repeated_text("tags", "TAG", &R::tags, kTagHelp).named("tag"),
      optional_text("mime_type", "MIME", &R::mime_type, "Override the detected MIME type."),
  };
  return rows;
}

}  // namespace

std::span<const SubcommandRow<CaptureCommands>> capture_command_rows() {
  using S = CaptureCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Text, capture_text_fields>("text", "Capture plain text into the selected velt."),
      subcommand<S, S::File, capture_file_fields>("file", "Upload and capture one file through the capture pipeline."),
      subcommand<S, S::Status, status_get_fields>("status", "Fetch capture processing status by id."),
  };
  return rows;
}

}  // namespace torv::cli
