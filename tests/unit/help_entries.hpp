#pragma once
// Reads the argument and option entries of a command's help back into one
// line each (wrapped continuation lines joined, white space runs collapsed),
// so grammar tests can compare a command's declarations with a written table.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/root.hpp"

namespace torv::help_test {

struct HelpEntries {
  std::string about;                 // the first line of the help
  std::vector<std::string> entries;  // own arguments and options, in order
};

inline std::string collapse_spaces(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\n') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// The entries of the command at `path`, without the global options and the
// parser's own -h and -V.
inline HelpEntries help_entries(std::vector<std::string_view> path) {
  static const std::vector<std::string> skipped = {
      "--api-url", "--velt-id", "--profile", "--config",  "--token", "--output",
      "--json",    "--no-color", "--quiet",  "--verbose", "-h,",     "-V,"};
  const std::string help = cli::render_help(build_root_command(), path, true, false);
  HelpEntries out;
  std::istringstream in(help);
  std::string line;
  std::getline(in, out.about);
  bool in_section = false;
  std::vector<std::string> raw;
  while (std::getline(in, line)) {
    if (line == "Arguments:" || line == "Options:") {
      in_section = true;
      continue;
    }
    if (line.empty() || line[0] != ' ') {
      in_section = false;
      continue;
    }
    if (!in_section) continue;
    const bool continuation = line.find_first_not_of(' ') > 8;
    if (continuation && !raw.empty()) raw.back() += " " + line;
    else raw.push_back(line);
  }
  for (const auto& entry : raw) {
    std::string text = collapse_spaces(entry);
    bool global = false;
    for (const auto& name : skipped) global = global || text.rfind(name + " ", 0) == 0 || text == name;
    if (!global) out.entries.push_back(text);
  }
  return out;
}

}  // namespace torv::help_test
