#pragma once
// Output modes, agent mode and the rule that picks the mode of one invocation.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace torv {

enum class OutputMode { Human, Json, Ndjson };
// The `--output` values, in enumerator order.
inline constexpr std::string_view kOutputModeNames[] = {"human", "json", "ndjson"};

// Agent mode: TORV_AGENT_MODE (trimmed, ASCII lower-cased) is 1/on/yes/true,
// or else standard output is not a terminal. Computed afresh at every call.
bool agent_mode_enabled();

// `--json` set: json; else the `--output` value; else json in agent mode,
// human otherwise. Agent mode is tested first, always.
OutputMode effective_output_mode(bool json_flag, std::optional<OutputMode> output);

// The output mode of a parse error, taken from the raw process arguments
// (the first being the program path) without the parser.
OutputMode output_mode_from_raw_args(std::span<const std::string> raw_args, bool agent_mode);

// A copy of `text` without terminal escape sequences (ESC '[' ... letter).
std::string strip_ansi_codes(std::string_view text);

}  // namespace torv
