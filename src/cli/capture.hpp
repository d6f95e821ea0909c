#pragma once
// Grammar of the `capture` commands: capture a text or a file into the
// selected velt, and look up the processing state of a capture.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct CaptureTextArgs {
  std::vector<std::string> text;
  std::optional<std::string> instructions;
  std::vector<std::string> tags;
};

struct CaptureFileArgs {
  std::string path;  // as given: not expanded, not tested
  std::optional<std::string> instructions;
  std::vector<std::string> tags;
  std::optional<std::string> mime_type;
};

struct CaptureCommands {
  struct Text {
    CaptureTextArgs args;
  };
  struct File {
    CaptureFileArgs args;
  };
  struct Status {
    StatusGetArgs args;
  };
  std::variant<Text, File, Status> choice;
};

}  // namespace torv

namespace torv::cli {
std::span<const SubcommandRow<CaptureCommands>> capture_command_rows();
}  // namespace torv::cli
