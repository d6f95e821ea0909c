// Process entry: parse, run, print, exit with the status of the outcome.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/root.hpp"
#include "commands/run.hpp"
#include "runtime/output_mode.hpp"
#include "runtime/text.hpp"
#include "runtime/write_all.hpp"

namespace {

using torv::OutputMode;

using torv::write_all;

bool write_to_stdout(std::string_view block) { return write_all(STDOUT_FILENO, block).has_value(); }

// Prints a machine error object on standard output, in blocks.
void print_error_object(const torv::CliError& error, OutputMode mode) { error.write_object(mode, write_to_stdout); }

[[noreturn]] void handle_parse_error(const torv::cli::ParseError& error, const std::vector<std::string>& raw_args) {
  const bool agent = torv::agent_mode_enabled();
  const OutputMode mode = torv::output_mode_from_raw_args(raw_args, agent);
  if (error.is_display() || mode == OutputMode::Human) {
    // Help and version are the client's own text; a parse error quotes the
    // arguments, and its terminal text shows their bytes that are not UTF-8
    // as U+FFFD and their control characters as escapes (the parser's own
    // styling stays). Output that could not be written is a failure, as for
    // every command.
    const bool written = error.is_display() ? write_all(STDOUT_FILENO, error.text).has_value()
                                            : write_all(STDERR_FILENO, error.terminal_text).has_value();
    const int status = error.exit_code();
    std::exit(!written && status == torv::exit_status::kSuccess ? torv::exit_status::kFailure : status);
  }
  const std::string message = torv::strip_ansi_codes(torv::trim_unicode(torv::lossy_utf8(error.text)));
  print_error_object(torv::CliError::usage(message), mode);
  std::exit(torv::exit_status::kUsage);
}

// Runs the command; an exception it throws (running out of memory above all)
// becomes an error reported in the output mode, never an abort.
torv::Result<torv::Output> run_guarded(torv::Cli cli) {
  try {
    return torv::run(std::move(cli));
  } catch (const std::bad_alloc&) {
    return std::unexpected(torv::CliError("Out of memory.", torv::exit_status::kFailure));
  } catch (const std::exception& error) {
    return std::unexpected(torv::CliError(std::string("Internal error: ") + error.what(), torv::exit_status::kFailure));
  }
}

// Overwrites, in the process's own argument strings, the bytes that hold
// secrets, as curl does for its passwords: every local user may read a
// running process's command line (ps, /proc/PID/cmdline). The parsed values
// are copies and stay as given.
void hide_secret_arguments(char** argv, std::span<const torv::cli::ArgumentBytes> secrets) {
  for (const auto& secret : secrets) std::memset(argv[secret.word] + secret.offset, ' ', secret.size);
}

int parse_run_and_print(char** argv, const std::vector<std::string>& raw_args) {
  auto cli = torv::parse_cli(raw_args);
  if (!cli) handle_parse_error(cli.error(), raw_args);
  hide_secret_arguments(argv, cli->secret_arguments);

  const OutputMode mode = cli->effective_output();
  auto result = run_guarded(std::move(*cli));
  // Human text carries what the service and files said: their control
  // characters are shown, never passed to the terminal. Every human output is
  // a text; json and ndjson output is JSON, where they are escaped already,
  // and a reply there is written in blocks as it is produced.
  if (result) {
    const std::string* text = result->as_text();
    const bool written = mode == OutputMode::Human && text != nullptr
                             ? write_to_stdout(torv::escape_terminal_controls(*text))
                             : result->write(write_to_stdout);
    return written ? torv::exit_status::kSuccess : torv::exit_status::kFailure;
  }
  const torv::CliError& error = result.error();
  if (mode == OutputMode::Human) write_all(STDERR_FILENO, torv::escape_terminal_controls(error.display_text()) + "\n");
  else print_error_object(error, mode);
  return error.exit_code();
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output must end the process with a status, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Outside the command (parsing, printing) there is no output mode to speak
  // in yet, so a last plain line on standard error.
  try {
    return parse_run_and_print(argv, std::vector<std::string>(argv, argv + argc));
  } catch (const std::bad_alloc&) {
    write_all(STDERR_FILENO, "Out of memory.\n");
  } catch (const std::exception&) {
    write_all(STDERR_FILENO, "Internal error.\n");
  }
  return torv::exit_status::kFailure;
}
