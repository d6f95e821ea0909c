#pragma once
// Test support for the grammar tests of the record families: the help of a
// command read back into rows, and parsing a command line into `Cli`.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/root.hpp"

namespace torv::testing {

// One row of a help section: the left column ("--limit <N>", "<ID>") and the
// text beside it, continuation lines joined with one space.
struct HelpRow {
  std::string form;
  std::string text;
  bool operator==(const HelpRow&) const = default;
};
inline void PrintTo(const HelpRow& r, std::ostream* os) { *os << "{" << r.form << " | " << r.text << "}"; }

struct CommandHelp {
  std::string about;
  std::vector<HelpRow> commands;   // subcommands, "help" included
  std::vector<HelpRow> arguments;  // positionals
  std::vector<HelpRow> options;    // the command's own options, before the global ones
};

inline std::vector<HelpRow> help_section(const std::string& help, std::string_view heading) {
  std::vector<HelpRow> rows;
  const std::string marker = "\n" + std::string(heading) + "\n";
  auto pos = help.find(marker);
  if (pos == std::string::npos) return rows;
  pos += marker.size();
  while (pos < help.size()) {
    auto end = help.find('\n', pos);
    if (end == std::string::npos) end = help.size();
    const std::string line = help.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) break;
    const auto indent = line.find_first_not_of(' ');
    const bool starts_row = indent == 2 || (indent == 6 && line.compare(6, 2, "--") == 0);
    const std::string body = line.substr(indent);
    if (!starts_row) {
      if (!rows.empty()) rows.back().text += (rows.back().text.empty() ? "" : " ") + body;
      continue;
    }
    const auto gap = body.find("  ");
    if (gap == std::string::npos) {
      rows.push_back({body, ""});
    } else {
      rows.push_back({body.substr(0, gap), body.substr(body.find_first_not_of(' ', gap))});
    }
  }
  return rows;
}

// The help of the command at `path`, as `torv <path> --help` prints it.
inline CommandHelp command_help(const std::vector<std::string_view>& path) {
  const std::string help = cli::render_help(build_root_command(), path, true, false);
  CommandHelp out;
  if (help.rfind("Usage:", 0) != 0) out.about = help.substr(0, help.find("\n\n"));
  out.commands = help_section(help, "Commands:");
  out.arguments = help_section(help, "Arguments:");
  for (auto& row : help_section(help, "Options:")) {
    if (row.form == "--api-url <URL>") break;  // the global options follow
    out.options.push_back(std::move(row));
  }
  return out;
}

// The options of the write context, as every write command shows them last.
inline const std::vector<HelpRow>& write_context_rows() {
  static const std::vector<HelpRow> rows = {
      {"--actor <TYPE:ID>", "Business actor, e.g. agent:tobble."},
      {"--idempotency-key <KEY>", ""},
      {"--preference-snapshot-id <ID>", ""},
  };
  return rows;
}

inline std::vector<HelpRow> with_write_context(std::vector<HelpRow> rows) {
  rows.insert(rows.end(), write_context_rows().begin(), write_context_rows().end());
  return rows;
}

inline const HelpRow& status_get_row() {
  static const HelpRow row{"<ID>", "Job or capture id to inspect."};
  return row;
}

// Parses `torv <words>`.
inline std::expected<Cli, cli::ParseError> parse_words(std::vector<std::string> words) {
  words.insert(words.begin(), "torv");
  return parse_cli(words);
}

// The family value of a command line that must parse.
template <class Alternative>
decltype(Alternative{}.command) parsed_family(std::vector<std::string> words) {
  auto cli = parse_words(std::move(words));
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli) return {};
  return std::get<Alternative>(cli->command.choice).command;
}

// The parser's error kind for a command line that must fail.
inline cli::ErrorKind parse_error_kind(std::vector<std::string> words) {
  auto cli = parse_words(std::move(words));
  EXPECT_FALSE(cli.has_value());
  return cli ? cli::ErrorKind::DisplayHelp : cli.error().kind;
}

}  // namespace torv::testing
