// Fuzz target: the command line. The input is split at NUL bytes into the
// words after the program path (any bytes, invalid UTF-8 included), which go
// through the parser, the conversion to Cli, and the raw-argument mode scan
// with the error object that the process entry prints for a parse error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/root.hpp"
#include "fuzz_check.hpp"
#include "json/json.hpp"
#include "runtime/cli_error.hpp"
#include "runtime/output_mode.hpp"
#include "runtime/text.hpp"

namespace {

using torv::OutputMode;

std::vector<std::string> words_of(std::string_view input) {
  std::vector<std::string> words{"torv"};
  std::size_t start = 0;
  while (start <= input.size() && !input.empty()) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    words.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// What handle_parse_error prints in json and ndjson mode: it must always be
// one JSON object line holding the cleaned parser text.
void check_error_object(const torv::cli::ParseError& error, OutputMode mode) {
  const std::string message = torv::strip_ansi_codes(torv::trim_unicode(torv::lossy_utf8(error.text)));
  FUZZ_CHECK(torv::is_valid_utf8(message));
  const auto rendered = torv::fuzz::error_object(torv::CliError::usage(message), mode);
  FUZZ_CHECK(rendered.ends_with('\n'));
  const auto parsed = torv::parse_json_limited(rendered);
  FUZZ_CHECK(parsed && parsed->is_object());
  FUZZ_CHECK(parsed->at("error") == message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = words_of(torv::fuzz::as_text(data, size));

  for (const bool agent : {false, true}) {
    const OutputMode mode = torv::output_mode_from_raw_args(args, agent);
    FUZZ_CHECK(mode == OutputMode::Human || mode == OutputMode::Json || mode == OutputMode::Ndjson);
  }

  auto cli = torv::parse_cli(args);
  if (cli) {
    (void)cli->effective_output();
    return 0;
  }
  const torv::cli::ParseError& error = cli.error();
  FUZZ_CHECK(error.exit_code() == (error.is_display() ? 0 : 2));
  FUZZ_CHECK(!error.text.empty());
  if (!error.is_display()) {
    check_error_object(error, OutputMode::Json);
    check_error_object(error, OutputMode::Ndjson);
  }
  return 0;
}
