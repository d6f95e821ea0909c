#pragma once
// Test support for the grammar tests: a command's help read back into rows
// (the left column and the text beside it), tables of leaf commands checked
// against it, and command lines parsed into `Cli`.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/root.hpp"
#include "support.hpp"

namespace torv::grammar_test {

// One row of a help section: the left column ("--limit <N>", "<ID>") and the
// text beside it, continuation lines joined with one space.
struct HelpRow {
  HelpRow(std::string form_in, std::string text_in = "") : form(std::move(form_in)), text(std::move(text_in)) {}
  HelpRow(const char* form_in) : form(form_in) {}
  std::string form;
  std::string text;
  bool operator==(const HelpRow&) const = default;
};
inline void PrintTo(const HelpRow& r, std::ostream* os) { *os << "{" << r.form << " | " << r.text << "}"; }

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

// A row as one line of text: "--top-k <N> Maximum number ...".
inline std::string entry_text(const HelpRow& row) { return collapsed(row.form + " " + row.text); }

struct CommandHelp {
  std::string about;               // the text before the usage line ("" when the help starts with it)
  std::string usage;               // the "Usage:" line
  std::vector<HelpRow> commands;   // subcommands, "help" included
  std::vector<HelpRow> arguments;  // positionals
  std::vector<HelpRow> options;    // the command's own options, without the global ones, -h and -V
  bool own_options_first = true;   // no own option stands after a global one

  // Arguments then options, one line each.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& row : arguments) out.push_back(entry_text(row));
    for (const auto& row : options) out.push_back(entry_text(row));
    return out;
  }
};

inline bool is_global_row(const HelpRow& row) {
  static const std::vector<std::string> names = {"--api-url", "--velt-id", "--profile", "--config",
                                                 "--token",   "--output",  "--json",    "--no-color",
                                                 "--quiet",   "--verbose", "-h,",       "-V,"};
  for (const auto& name : names)
    if (row.form == name || row.form.rfind(name + " ", 0) == 0) return true;
  return false;
}

inline std::vector<HelpRow> help_section(const std::string& help, std::string_view heading) {
  std::vector<HelpRow> rows;
  const std::string marker = std::string("\n").append(heading).append("\n");
  auto pos = help.find(marker);
  if (pos == std::string::npos) return rows;
  pos += marker.size();
  while (pos < help.size()) {
    auto end = help.find('\n', pos);
    if (end == std::string::npos) end = help.size();
    const std::string line = help.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] != ' ') break;
    // A row starts in the first column, or in the long-option column when it
    // has no short form; deeper lines continue the row's text.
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

// Parses `torv <words>`.
inline std::expected<Cli, cli::ParseError> parse_words(std::vector<std::string> words) {
  words.insert(words.begin(), "torv");
  return parse_cli(words);
}

// The text the parser prints for `torv <words>`, which must be help; colour
// stays off whatever the environment asks for.
inline std::string printed_help(std::vector<std::string> words) {
  test::ScopedEnv env;
  env.set("NO_COLOR", "1");
  auto parsed = parse_words(std::move(words));
  EXPECT_FALSE(parsed.has_value());
  if (parsed) return {};
  EXPECT_EQ(parsed.error().kind, cli::ErrorKind::DisplayHelp);
  return parsed.error().text;
}

// The help of the command at `path`, as `torv <path> --help` prints it;
// `torv help <path>` prints the same.
inline CommandHelp command_help(const std::vector<std::string_view>& path) {
  std::vector<std::string> words(path.begin(), path.end());
  std::vector<std::string> help_words = words;
  help_words.insert(help_words.begin(), "help");
  words.push_back("--help");
  const std::string help = printed_help(words);
  EXPECT_EQ(printed_help(help_words), help);
  CommandHelp out;
  if (help.rfind("Usage:", 0) != 0) out.about = help.substr(0, help.find("\n\n"));
  const auto usage = help.find("Usage: ");
  if (usage != std::string::npos) out.usage = help.substr(usage, help.find('\n', usage) - usage);
  out.commands = help_section(help, "Commands:");
  out.arguments = help_section(help, "Arguments:");
  bool seen_global = false;
  for (auto& row : help_section(help, "Options:")) {
    if (is_global_row(row)) {
      seen_global = true;
      continue;
    }
    if (seen_global) out.own_options_first = false;
    out.options.push_back(std::move(row));
  }
  return out;
}

inline std::string path_text(const std::vector<std::string_view>& path) {
  std::string out;
  for (auto p : path) out += std::string(p) + " ";
  return out;
}

// One leaf command's help: its about text, then its positionals and its own
// options in order, one line each ("--limit <N> [default: 50]"); `usage` is
// checked when given.
struct LeafEntries {
  std::vector<std::string_view> path;
  std::string about;
  std::vector<std::string> entries;
  std::optional<std::string> usage = std::nullopt;
};

inline void expect_leaf_entries(const std::vector<LeafEntries>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(path_text(c.path));
    const auto help = command_help(c.path);
    EXPECT_EQ(help.about, c.about);
    if (c.usage) {
      EXPECT_EQ(help.usage, *c.usage);
    }
    EXPECT_TRUE(help.commands.empty());
    EXPECT_TRUE(help.own_options_first);
    EXPECT_EQ(help.entries(), c.entries);
  }
}

// The rows a group's help lists for its leaves (name and about text), then
// the closing "help" row.
inline std::vector<HelpRow> group_command_rows(const std::vector<LeafEntries>& leaves) {
  std::vector<HelpRow> rows;
  for (const auto& leaf : leaves) rows.push_back({std::string(leaf.path.back()), leaf.about});
  rows.push_back({"help", "Print this message or the help of the given subcommand(s)"});
  return rows;
}

// `own` followed by the options of the write context, as every write command
// shows them last.
inline std::vector<std::string> with_write_context_entries(std::vector<std::string> own) {
  own.insert(own.end(), {"--actor <TYPE:ID> Business actor, e.g. agent:tobble.", "--idempotency-key <KEY>",
                         "--preference-snapshot-id <ID>"});
  return own;
}

// The family value of a command line that must parse.
template <class Alternative>
decltype(Alternative{}.command) parsed_family(std::vector<std::string> words) {
  auto cli = parse_words(std::move(words));
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli) return {};
  return std::get<Alternative>(cli->command.choice).command;
}

// The leaf alternative `Leaf` of the family `Group` that `words` (starting
// after the family's name) must parse into.
template <class Group, class Leaf>
Leaf parsed_leaf(std::string_view group_name, std::vector<std::string> words) {
  words.insert(words.begin(), std::string(group_name));
  auto cli = parse_words(std::move(words));
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli) return Leaf{};
  const auto& set = std::get<Group>(cli->command.choice).command;
  EXPECT_TRUE(std::holds_alternative<Leaf>(set.choice));
  if (!std::holds_alternative<Leaf>(set.choice)) return Leaf{};
  return std::get<Leaf>(set.choice);
}

// The parse error kind of a command line, or none when it parses.
inline std::optional<cli::ErrorKind> refusal(std::vector<std::string> words) {
  auto parsed = parse_words(std::move(words));
  if (parsed) return std::nullopt;
  return parsed.error().kind;
}

// The parser's error kind for a command line that must fail.
inline cli::ErrorKind parse_error_kind(std::vector<std::string> words) {
  auto cli = parse_words(std::move(words));
  EXPECT_FALSE(cli.has_value());
  return cli ? cli::ErrorKind::DisplayHelp : cli.error().kind;
}

}  // namespace torv::grammar_test
