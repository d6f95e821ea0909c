#pragma once
// How the parser shows commands and arguments: colour, argument names, the
// usage line and the help text. The walker uses the same names and usage
// line in its errors.
#include <span>
#include <string>
#include <string_view>

#include "cli/parser.hpp"

namespace torv::cli {

// Colour of the parser's own texts, from the environment and whether the
// stream is a terminal (NO_COLOR, CLICOLOR_FORCE, CLICOLOR, TERM, CI).
bool colour_enabled_for(int fd);

struct Style {
  bool on = false;
  std::string heading(std::string_view s) const { return wrap("\x1b[1m\x1b[4m", s); }
  std::string literal(std::string_view s) const { return wrap("\x1b[1m", s); }
  std::string error(std::string_view s) const { return wrap("\x1b[1m\x1b[31m", s); }
  std::string warn(std::string_view s) const { return wrap("\x1b[33m", s); }
  std::string good(std::string_view s) const { return wrap("\x1b[32m", s); }

 private:
  std::string wrap(std::string_view code, std::string_view s) const {
    if (!on) return std::string(s);
    return std::string(code) + std::string(s) + "\x1b[0m";
  }
};

// The long name without "--": the explicit one, else the id with "_" as "-".
std::string long_name_of(const ArgDecl& arg);

// How an argument is named in errors and usage: "--limit <N>", "<ID>", "[TITLE]...".
std::string display_name(const ArgDecl& arg);

// The command names of `chain`, root first, joined with spaces.
std::string command_path_text(std::span<const CommandDecl* const> chain);

// "torv tasks get [OPTIONS] <ID>": the path, then the required options, the
// positionals and the subcommand slot of the last command of `chain`.
std::string usage_line(std::span<const CommandDecl* const> chain);

// The help of the last command of `chain` (root first): the about text, the
// usage line, then its commands, arguments and options; `long_help` picks
// the long about text and the long form of the -h row.
std::string help_text(std::span<const CommandDecl* const> chain, bool long_help, const Style& style);

}  // namespace torv::cli
