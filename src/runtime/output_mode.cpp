/*
 * Decides how one invocation prints: agent mode from TORV_AGENT_MODE or a non-terminal standard
 * output, the mode from flags, or from raw arguments when parsing failed, and a filter that
 * removes terminal escape sequences.
 */
#include "runtime/output_mode.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include "runtime/text.hpp"

namespace torv {

bool agent_mode_enabled() {
  // A value that is not UTF-8, or any value besides these four, falls through to the terminal test
  // rather than turning agent mode off; "0" with piped output still gives true.
  if (const char* raw = std::getenv("TORV_AGENT_MODE"); raw != nullptr && is_valid_utf8(raw)) {
    const std::string value = ascii_lowered(trim_unicode(raw));
    if (value == "1" || value == "on" || value == "yes" || value == "true") return true;
  }
  return isatty(STDOUT_FILENO) == 0;
}

OutputMode effective_output_mode(bool json_flag, std::optional<OutputMode> output) {
  const bool agent = agent_mode_enabled();
  if (json_flag) return OutputMode::Json;
  if (output) return *output;
  return agent ? OutputMode::Json : OutputMode::Human;
}

namespace {
std::optional<OutputMode> mode_named(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kOutputModeNames); ++i)
    if (kOutputModeNames[i] == name) return static_cast<OutputMode>(i);
  return std::nullopt;
}
}  // namespace

OutputMode output_mode_from_raw_args(std::span<const std::string> raw_args, bool agent_mode) {
  // Index 0 is the program path; the first recognised flag wins, and an unknown --output value is
  // skipped so a later flag can still decide.
  for (std::size_t i = 1; i < raw_args.size(); ++i) {
    const std::string& arg = raw_args[i];
    if (!is_valid_utf8(arg)) continue;
    if (arg == "--json") return OutputMode::Json;
    if (arg.starts_with("--output=")) {
      if (auto mode = mode_named(std::string_view(arg).substr(9))) return *mode;
      continue;
    }
    if (arg == "--output") {
      // A trailing "--output" has no value, so scanning stops and the agent-mode default applies.
      if (i + 1 >= raw_args.size()) break;
      ++i;
      if (is_valid_utf8(raw_args[i]))
        if (auto mode = mode_named(raw_args[i])) return *mode;
    }
  }
  return agent_mode ? OutputMode::Json : OutputMode::Human;
}

std::string strip_ansi_codes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // Drop up to and including the first ASCII letter; everything when none follows.
      std::size_t j = i + 2;
      while (j < text.size() && !((text[j] >= 'A' && text[j] <= 'Z') || (text[j] >= 'a' && text[j] <= 'z'))) ++j;
      // For "\x1b[31mred", j stops at 'm' and the increment steps past it, so only "red" is kept.
      i = j;  // loop increment steps past the letter (or past the end)
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace torv
