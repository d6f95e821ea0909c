#pragma once
// Test support for the grammar tests of the task and assertion families: a
// command's help read back into one text per entry, and command lines parsed
// into the record of the chosen leaf.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/root.hpp"

namespace torv::task_grammar_test {

struct LeafHelp {
  std::string about;                 // first line of the help
  std::string usage;                 // the "Usage:" line
  std::vector<std::string> entries;  // own arguments and options, in order
};

// White space runs collapsed to one space, ends trimmed.
inline std::string collapsed(std::string_view text) {
  std::string out;
  bool gap = false;
  for (char c : text) {
    if (c == ' ' || c == '\n') {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

// The help of `torv <path...>`, without the global options and -h / -V.
inline LeafHelp leaf_help(std::vector<std::string_view> path) {
  static const std::vector<std::string> globals = {"--api-url", "--velt-id", "--profile", "--config",
                                                   "--token",   "--output",  "--json",    "--no-color",
                                                   "--quiet",   "--verbose", "-h,",       "-V,"};
  const std::string help = cli::render_help(build_root_command(), path, true, false);
  LeafHelp out;
  std::istringstream in(help);
  std::string line;
  std::getline(in, out.about);
  bool in_section = false;
  std::vector<std::string> raw;
  while (std::getline(in, line)) {
    if (line.rfind("Usage: ", 0) == 0) out.usage = line;
    if (line == "Arguments:" || line == "Options:") {
      in_section = true;
      continue;
    }
    if (line.empty() || line[0] != ' ') {
      in_section = false;
      continue;
    }
    if (!in_section) continue;
    // Wrapped help text is indented past the option column.
    const bool continuation = line.find_first_not_of(' ') > 8;
    if (continuation && !raw.empty()) raw.back() += " " + line;
    else raw.push_back(line);
  }
  for (const auto& entry : raw) {
    std::string text = collapsed(entry);
    bool global = false;
    for (const auto& name : globals) global = global || text == name || text.rfind(name + " ", 0) == 0;
    if (!global) out.entries.push_back(text);
  }
  return out;
}

// The help rows every write command ends with.
inline const std::vector<std::string>& write_context_entries() {
  static const std::vector<std::string> rows = {"--actor <TYPE:ID> Business actor, e.g. agent:tobble.",
                                                "--idempotency-key <KEY>", "--preference-snapshot-id <ID>"};
  return rows;
}

inline std::vector<std::string> with_write_context(std::vector<std::string> own) {
  for (const auto& r : write_context_entries()) own.push_back(r);
  return own;
}

inline std::expected<Cli, cli::ParseError> parse_line(std::vector<std::string> words) {
  words.insert(words.begin(), "torv");
  return parse_cli(words);
}

// The parse error kind of a command line, or none when it parses.
inline std::optional<cli::ErrorKind> refusal(std::vector<std::string> words) {
  auto parsed = parse_line(std::move(words));
  if (parsed) return std::nullopt;
  return parsed.error().kind;
}

}  // namespace torv::task_grammar_test
