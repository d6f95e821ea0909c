#pragma once
// The about line and the own argument entries of a command's help, one line
// per entry (wrapped lines joined, runs of white space collapsed), so a
// grammar test can compare a command with a table of what it must declare.
#include <expected>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/root.hpp"

namespace torv::help_listing {

struct Listing {
  std::string about;                 // first line of the help ("Usage: ..." when there is none)
  std::vector<std::string> entries;  // own arguments and options, in order
};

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

inline bool is_global_entry(const std::string& entry) {
  static const std::vector<std::string> names = {"--api-url", "--velt-id", "--profile", "--config",
                                                 "--token",   "--output",  "--json",    "--no-color",
                                                 "--quiet",   "--verbose", "-h,",       "-V,"};
  for (const auto& name : names)
    if (entry == name || entry.rfind(name + " ", 0) == 0) return true;
  return false;
}

inline Listing listing(std::vector<std::string_view> path) {
  const std::string help = cli::render_help(build_root_command(), path, true, false);
  Listing out;
  std::istringstream in(help);
  std::getline(in, out.about);
  std::vector<std::string> raw;
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Arguments:" || line == "Options:") {
      in_section = true;
    } else if (line.empty() || line[0] != ' ') {
      in_section = false;
    } else if (in_section) {
      // An entry starts within the first columns; deeper lines continue it.
      const bool continuation = line.find_first_not_of(' ') > 8;
      if (continuation && !raw.empty())
        raw.back() += " " + line;
      else
        raw.push_back(line);
    }
  }
  for (const auto& entry : raw) {
    std::string text = collapsed(entry);
    if (!is_global_entry(text)) out.entries.push_back(std::move(text));
  }
  return out;
}

inline std::expected<Cli, cli::ParseError> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "torv");
  return parse_cli(args);
}

}  // namespace torv::help_listing
