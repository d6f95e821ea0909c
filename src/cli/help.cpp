/*
 * Renders the parser's help and usage texts and decides whether its own output is coloured. Each
 * ArgDecl becomes a display name and a help row. Rows are padded into two columns, and the right
 * column is word-wrapped to a width read from the standard output terminal. help_text assembles
 * the about text, the usage line, and the Commands, Arguments and Options sections for the last
 * command of a chain, adding the root's global options below the root.
 */
#include "cli/help.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "runtime/text.hpp"
#include "runtime/url_text.hpp"

namespace torv::cli {

// The checks run in this order. A non-empty NO_COLOR turns colour off. CLICOLOR_FORCE set to
// anything but empty or "0" turns it on, terminal or not. CLICOLOR=0 turns it off, and so does a
// non-terminal fd. Otherwise colour is on if TERM is set to something other than empty or "dumb",
// or if CLICOLOR or CI is set at all. Example: TERM=dumb on a terminal gives colour only when
// CLICOLOR or CI is set.
bool colour_enabled_for(int fd) {
  const auto env = [](const char* name) -> std::string_view {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
  };
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  const auto force = env("CLICOLOR_FORCE");
  if (!force.empty() && force != "0") return true;
  if (std::getenv("CLICOLOR") != nullptr && env("CLICOLOR") == "0") return false;
  if (isatty(fd) == 0) return false;
  const auto term = env("TERM");
  const bool term_ok = !term.empty() && term != "dumb";
  return term_ok || (std::getenv("CLICOLOR") != nullptr && env("CLICOLOR") != "0") || std::getenv("CI") != nullptr;
}

namespace {

std::string value_name_of(const ArgDecl& arg) {
  if (!arg.value_name.empty()) return std::string(arg.value_name);
  return ascii_uppered(arg.id);
}

std::size_t terminal_width() {
  winsize ws{};
  // A failing ioctl, as when stdout is not a terminal, or a width under 40 columns falls back to
  // 100. Wider windows are capped at 120, so 200 columns gives 120.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 40) return std::min<std::size_t>(ws.ws_col, 120);
  return 100;
}

struct HelpRow {
  std::string left;
  std::string right;
};

// Words of `text` wrapped so that no line passes `width`; later lines are
// indented by `indent`.
std::string wrap_text(std::string_view text, std::size_t indent, std::size_t width) {
  // At a width of indent+20 or less the text is returned unwrapped, for example with indent 24 and
  // width 40.
  if (width <= indent + 20) return std::string(text);
  std::string out;
  std::size_t column = indent;
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(pos, end - pos);
    // A word longer than the width still gets a line of its own and is never split. Runs of spaces
    // yield empty words, and each of these keeps one space.
    if (!first && column + 1 + word.size() > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
    pos = end + 1;
  }
  return out;
}

std::string render_rows(const std::vector<HelpRow>& rows, const Style& style, std::size_t width) {
  std::size_t left_width = 0;
  // The width comes from the unstyled left texts, so colour codes added by style.literal do not
  // shift the padding.
  for (const auto& r : rows) left_width = std::max(left_width, r.left.size());
  std::string out;
  for (const auto& r : rows) {
    out += "  " + style.literal(r.left);
    if (!r.right.empty()) {
      out.append(left_width - r.left.size() + 2, ' ');
      // Right texts start at column left_width+4 (a two-space margin plus a two-space gap), which
      // is why wrapped lines use that indent.
      out += wrap_text(r.right, left_width + 4, width);
    }
    out += '\n';
  }
  return out;
}

std::string arg_help_text(const ArgDecl& arg) {
  std::string text(arg.help);
  const auto add = [&](const std::string& note) {
    if (!text.empty()) text += ' ';
    text += note;
  };
  if (!arg.env.empty()) {
    // A value is shown as `auth status` shows a URL: help is often pasted
    // where others read it, and a value that is no URL with a password stays.
    const char* value = std::getenv(std::string(arg.env).c_str());
    // An unset variable shows as "[env: NAME=]".
    const std::string shown = value ? lossy_utf8(url_with_password_hidden(value)) : std::string();
    if (arg.hide_env_value) add("[env: " + std::string(arg.env) + "]");
    else add("[env: " + std::string(arg.env) + "=" + shown + "]");
  }
  if (arg.has_default && arg.kind != ValueKind::Flag) add("[default: " + std::string(arg.default_text) + "]");
  if (!arg.choices.empty()) {
    std::string list;
    for (const auto& c : arg.choices) list += (list.empty() ? "" : ", ") + std::string(c);
    add("[possible values: " + list + "]");
  }
  return text;
}

HelpRow option_row(const ArgDecl& arg) {
  std::string left = arg.short_name ? std::string("-") + arg.short_name + ", " : std::string("    ");
  left += display_name(arg);
  return {left, arg_help_text(arg)};
}

}  // namespace

std::string long_name_of(const ArgDecl& arg) {
  std::string name(arg.long_name.empty() ? arg.id : arg.long_name);
  if (arg.long_name.empty()) std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

std::string display_name(const ArgDecl& arg) {
  if (arg.positional) {
    const std::string v = value_name_of(arg);
    // A repeated positional shows as optional, matching check_level in parser.cpp, which never
    // reports one as missing.
    return arg.repeated ? "[" + v + "]..." : "<" + v + ">";
  }
  std::string out = "--" + long_name_of(arg);
  if (arg.kind != ValueKind::Flag) out += " <" + value_name_of(arg) + ">";
  return out;
}

std::string command_path_text(std::span<const CommandDecl* const> chain) {
  std::string out;
  for (const auto* c : chain) out.append(out.empty() ? "" : " ").append(c->name);
  return out;
}

std::string usage_line(std::span<const CommandDecl* const> chain) {
  const CommandDecl& cmd = *chain.back();
  std::string out = command_path_text(chain) + " [OPTIONS]";
  for (const auto& a : cmd.args)
    if (a.required && !a.positional) out += " " + display_name(a);
  for (const auto& a : cmd.args)
    if (a.positional) out += " " + display_name(a);
  if (!cmd.subcommands.empty()) out += cmd.subcommand_required ? " <COMMAND>" : " [COMMAND]";
  return out;
}

std::string help_text(std::span<const CommandDecl* const> chain, bool long_help, const Style& style) {
  const CommandDecl& cmd = *chain.back();
  const CommandDecl& root = *chain.front();
  const std::size_t width = terminal_width();
  std::string out;
  // Both -h and a --help on a command without long_about use the short about text.
  const std::string_view about = (long_help && !cmd.long_about.empty()) ? cmd.long_about : cmd.about;
  if (!about.empty()) out += wrap_text(about, 0, width) + "\n\n";
  out += style.heading("Usage:") + " " + style.literal(usage_line(chain)) + "\n";

  if (!cmd.subcommands.empty()) {
    std::vector<HelpRow> rows;
    for (const auto& sub : cmd.subcommands) rows.push_back({std::string(sub.name), std::string(sub.about)});
    rows.push_back({"help", "Print this message or the help of the given subcommand(s)"});
    out += "\n" + style.heading("Commands:") + "\n" + render_rows(rows, style, width);
  }
  std::vector<HelpRow> positional_rows;
  for (const auto& a : cmd.args)
    if (a.positional) positional_rows.push_back({display_name(a), arg_help_text(a)});
  if (!positional_rows.empty())
    out += "\n" + style.heading("Arguments:") + "\n" + render_rows(positional_rows, style, width);

  std::vector<HelpRow> option_rows;
  for (const auto& a : cmd.args)
    if (!a.positional) option_rows.push_back(option_row(a));
  // The root lists its globals among its own args; deeper commands get them appended here.
  if (&cmd != &root)
    for (const auto& a : root.args)
      if (a.global) option_rows.push_back(option_row(a));
  // The walker handles -h and -V itself rather than declaring them as arguments, so their rows are
  // added by hand.
  option_rows.push_back({"-h, --help", long_help ? "Print help" : "Print help (see more with '--help')"});
  option_rows.push_back({"-V, --version", "Print version"});
  out += "\n" + style.heading("Options:") + "\n" + render_rows(option_rows, style, width);
  return out;
}

}  // namespace torv::cli
