/*
 * Parses a command line against a tree of CommandDecl, producing either nested Matches or a
 * ParseError that carries a plain and a terminal form of its text. A Walker keeps one Level per
 * command entered, root first, and reads the words left to right. Plain words pick subcommands or
 * fill positionals; option words are looked up on the current command, then among the root's
 * global options. After the walk, each level is checked, global values move to the root,
 * environment values and defaults fill what is still missing, and the levels fold into one Matches
 * tree.
 */
#include "cli/parser.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cli/help.hpp"
#include "runtime/text.hpp"

namespace torv::cli {

// ---------------------------------------------------------------- matches

std::vector<Value> Matches::take_all(std::string_view id) {
  // Taking consumes: the values are moved out and the id is erased, so a second take of the same
  // id finds nothing.
  auto it = values_.find(id);
  if (it == values_.end()) return {};
  std::vector<Value> values = std::move(it->second);
  values_.erase(it);
  return values;
}

std::optional<Value> Matches::take_one(std::string_view id) {
  auto values = take_all(id);
  // The last value wins, so values [a, b] give b; an absent id gives nullopt.
  if (values.empty()) return std::nullopt;
  return std::move(values.back());
}

void Matches::set_subcommand(std::string name, Matches matches) {
  subcommand_name_ = std::move(name);
  subcommand_ = std::make_unique<Matches>(std::move(matches));
}

namespace {

// ---------------------------------------------------------------- names

bool long_name_matches(const ArgDecl& arg, std::string_view name) {
  // A hidden alias matches regardless of the other names. An explicit long name replaces the id
  // form entirely. Without one, id `include_attendees` matches `include-attendees` but not
  // `include_attendees`.
  if (!arg.hidden_alias.empty() && arg.hidden_alias == name) return true;
  if (!arg.long_name.empty()) return arg.long_name == name;
  if (arg.id.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char want = arg.id[i] == '_' ? '-' : arg.id[i];
    if (name[i] != want) return false;
  }
  return true;
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Levenshtein distance kept in a single row, where `diag` holds the previous row's value at j-1
  // before it is overwritten. For example, "limt" against "limit" gives 1.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The nearest candidate, when it is near enough to be a likely typo.
std::optional<std::string> suggestion(std::string_view given, const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  for (const auto& c : candidates) {
    const std::size_t d = edit_distance(given, c);
    const bool prefix = c.size() > given.size() && c.starts_with(given) && given.size() >= 3;
    // A candidate is accepted within max(2, size/3) edits, or when it extends a given text of at
    // least three bytes. For example, "--limt" against "--limit" has distance 1 and limit max(2,
    // 7/3=2) = 2, so it is accepted. Ties keep the earlier candidate, because only a strictly
    // smaller distance replaces the best one.
    const std::size_t limit = std::max<std::size_t>(2, c.size() / 3);
    if ((d <= limit || prefix) && (!best || d < best_distance)) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

// ---------------------------------------------------------------- values

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal: optional sign, digits with optional fraction and exponent, or
// inf / infinity / nan in any letter case.
std::optional<double> parse_decimal(std::string_view s) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  const std::string lower = ascii_lowered(body);
  // The sign is split off first so that it also applies to inf and nan; for example, "-INF" gives
  // negative infinity.
  if (lower == "inf" || lower == "infinity") return negative ? -HUGE_VAL : HUGE_VAL;
  if (lower == "nan") return negative ? -std::nan("") : std::nan("");
  std::size_t i = 0, int_digits = 0, frac_digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++int_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++frac_digits;
  }
  // A lone "." or a bare exponent such as "e5" has no digits and is rejected; "1." and ".5" both
  // pass.
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  // Anything left over, such as "1.5x" or a second sign, fails here, so from_chars below only sees
  // text this scan has accepted.
  if (i != body.size()) return std::nullopt;
  double value = 0;
  std::string text(body);
  if (text.front() == '.') text.insert(text.begin(), '0');
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() && res.ec != std::errc::result_out_of_range) return std::nullopt;
  // On out of range, from_chars leaves `value` untouched, so strtod supplies the overflowed or
  // underflowed result. For example, "1e400" becomes infinity, and "-1e400" becomes negative
  // infinity once the sign is applied.
  if (res.ec == std::errc::result_out_of_range) value = std::strtod(text.c_str(), nullptr);
  return negative ? -value : value;
}

}  // namespace

// ---------------------------------------------------------------- walker

namespace {

// An error text in both of its forms at once. The machine form is plain
// text, the quoted arguments as given (bytes that are not UTF-8 as U+FFFD);
// the terminal form also has the parser's colours, and the arguments'
// control characters shown as escapes. Argument text comes in only through
// `argument`, and a std::string never converts by itself, so no error can
// quote an argument in one form and forget the other.
class ErrorText {
 public:
  ErrorText() = default;
  ErrorText(const char* own) : machine_(own), terminal_(own) {}  // the parser's literals, implicitly
  static ErrorText own(std::string text) {
    ErrorText out;
    // terminal_ is copied before `text` is moved into machine_; in the other order, terminal_
    // would get a moved-from string.
    out.terminal_ = text;
    out.machine_ = std::move(text);
    return out;
  }
  static ErrorText argument(std::string_view raw) {
    ErrorText out;
    out.machine_ = lossy_utf8(raw);
    out.terminal_ = escape_terminal_controls(raw);
    return out;
  }

  ErrorText& operator+=(const ErrorText& more) {
    machine_ += more.machine_;
    terminal_ += more.terminal_;
    return *this;
  }
  friend ErrorText operator+(ErrorText left, const ErrorText& right) { return left += right; }

  // The terminal form passed through `paint` (one of the parser's colours).
  template <class Paint>
  ErrorText painted(Paint paint) const {
    ErrorText out = *this;
    out.terminal_ = paint(terminal_);
    return out;
  }

  bool empty() const { return machine_.empty(); }
  ParseError error(ErrorKind kind) const { return ParseError{kind, machine_, terminal_}; }

 private:
  std::string machine_;
  std::string terminal_;
};

// An argument's text in quotes.
ErrorText quoted(std::string_view raw) { return "'" + ErrorText::argument(raw) + "'"; }

}  // namespace

class Walker {
 public:
  Walker(const CommandDecl& root, std::string_view version, std::span<const std::string> args)
      : root_(root), version_(version), args_(args) {
    // Colour is decided per stream: errors use standard error's style, while help and version text
    // use standard output's.
    err_style_.on = colour_enabled_for(STDERR_FILENO);
    out_style_.on = colour_enabled_for(STDOUT_FILENO);
  }

  std::expected<Matches, ParseError> run();

 private:
  struct Level {
    const CommandDecl* cmd;
    Matches matches;
    // Counts every word read while this is the deepest level, including options and "--";
    // help_when_empty tests it for zero.
    std::size_t words_after_name = 0;
    std::map<std::string_view, const ArgDecl*> seen;  // once-only options given here
  };

  std::unexpected<ParseError> fail(ErrorKind kind, const ErrorText& message, const ErrorText& tip = {}) const;
  std::unexpected<ParseError> display(ErrorKind kind, std::string text) const {
    return std::unexpected(ParseError{kind, text, text});
  }
  // `text` in one of the parser's colours (on standard error's terminal).
  ErrorText coloured(std::string (Style::*colour)(std::string_view) const, const ErrorText& text) const {
    return text.painted([&](std::string_view plain) { return (err_style_.*colour)(plain); });
  }
  std::vector<const CommandDecl*> chain() const;

  const ArgDecl* find_long(std::string_view name) const;
  const ArgDecl* find_short(char c) const;
  std::optional<ParseError> convert_and_store(Level& level, const ArgDecl& arg, std::string_view raw);
  std::optional<ParseError> take_option(const ArgDecl& arg, std::optional<std::string_view> joined, std::size_t& i);
  std::optional<ParseError> take_option_value(Level& level, const ArgDecl& arg, std::string_view raw, std::size_t word);
  std::optional<ParseError> take_word(std::string_view word, std::size_t& i);
  std::optional<ParseError> run_help_subcommand(std::size_t i);
  std::optional<ParseError> check_level(Level& level, bool deepest);
  std::optional<ParseError> apply_env_and_defaults(Level& level, const CommandDecl& owner);
  ErrorText unknown_argument_tip(std::string_view word) const;

  const CommandDecl& root_;
  std::string_view version_;
  std::span<const std::string> args_;
  std::vector<Level> levels_;
  std::vector<ArgumentBytes> secret_arguments_;
  bool after_double_dash_ = false;
  Style err_style_;
  Style out_style_;
};

std::vector<const CommandDecl*> Walker::chain() const {
  std::vector<const CommandDecl*> out;
  for (const auto& l : levels_) out.push_back(l.cmd);
  return out;
}

std::unexpected<ParseError> Walker::fail(ErrorKind kind, const ErrorText& message, const ErrorText& tip) const {
  // The usage line is that of the deepest command reached so far, so an error raised before a
  // subcommand word shows the parent's usage.
  const auto path = chain();
  ErrorText text = coloured(&Style::error, "error:") + " " + message + "\n";
  if (!tip.empty()) text += "\n  " + coloured(&Style::good, "tip:") + " " + tip + "\n";
  text +=
      "\n" + coloured(&Style::heading, "Usage:") + " " + coloured(&Style::literal, ErrorText::own(usage_line(path)));
  text += "\n\nFor more information, try '" + coloured(&Style::literal, "--help") + "'.\n";
  return std::unexpected(text.error(kind));
}

const ArgDecl* Walker::find_long(std::string_view name) const {
  // The current command's own options are searched before the root's globals, so a local option
  // shadows a global with the same long name.
  for (const auto& a : levels_.back().cmd->args)
    if (!a.positional && long_name_matches(a, name)) return &a;
  for (const auto& a : root_.args)
    if (a.global && long_name_matches(a, name)) return &a;
  return nullptr;
}

const ArgDecl* Walker::find_short(char c) const {
  for (const auto& a : levels_.back().cmd->args)
    if (!a.positional && a.short_name == c) return &a;
  for (const auto& a : root_.args)
    if (a.global && a.short_name == c) return &a;
  return nullptr;
}

std::optional<ParseError> Walker::convert_and_store(Level& level, const ArgDecl& arg, std::string_view raw) {
  const auto invalid = [&](const char* reason) {
    return fail(ErrorKind::InvalidValue,
                "invalid value " + quoted(raw) + ErrorText::own(" for '" + display_name(arg) + "': ") + reason)
        .error();
  };
  // Path values keep their raw bytes, but every other kind must be valid UTF-8. A bad choice is
  // reported as an invalid value rather than as InvalidUtf8.
  if (arg.kind != ValueKind::Path && !is_valid_utf8(raw)) {
    if (arg.kind == ValueKind::Choice) return invalid("invalid UTF-8");
    return fail(ErrorKind::InvalidUtf8, "invalid UTF-8 was detected in one or more arguments").error();
  }
  switch (arg.kind) {
    case ValueKind::Text: level.matches.push(arg.id, std::string(raw)); break;
    case ValueKind::Path:
      if (raw.empty()) return invalid("a path must not be empty");
      level.matches.push(arg.id, std::string(raw));
      break;
    case ValueKind::Unsigned: {
      std::string_view digits = raw.starts_with('+') ? raw.substr(1) : raw;
      if (raw.empty()) return invalid("cannot parse integer from empty string");
      // A leading "+" is dropped, so "+" alone leaves no digits and fails as an invalid digit.
      if (!all_digits(digits)) return invalid("invalid digit found in string");
      std::uint64_t v = 0;
      // Since the digits were already checked, from_chars can only fail here by overflow, as with
      // "18446744073709551616", one past the largest uint64_t.
      if (std::from_chars(digits.data(), digits.data() + digits.size(), v).ec != std::errc())
        return invalid("number too large to fit in target type");
      level.matches.push(arg.id, v);
      break;
    }
    case ValueKind::Signed: {
      const bool negative = raw.starts_with('-');
      // from_chars accepts a leading "-" for signed types but not "+", so the sign is stripped and
      // "-" is put back. Inputs such as "-" or "--5" fail the digit check, and
      // "-9223372036854775809" reports too small.
      std::string_view digits = (raw.starts_with('+') || negative) ? raw.substr(1) : raw;
      if (raw.empty()) return invalid("cannot parse integer from empty string");
      if (!all_digits(digits)) return invalid("invalid digit found in string");
      std::int64_t v = 0;
      const std::string text = (negative ? "-" : "") + std::string(digits);
      if (std::from_chars(text.data(), text.data() + text.size(), v).ec != std::errc())
        return invalid(negative ? "number too small to fit in target type" : "number too large to fit in target type");
      level.matches.push(arg.id, v);
      break;
    }
    case ValueKind::Decimal: {
      const auto v = parse_decimal(raw);
      if (!v) return invalid("invalid float literal");
      level.matches.push(arg.id, *v);
      break;
    }
    case ValueKind::Choice: {
      // Matching is exact and byte-wise against the declared list, and the stored value is the
      // index: "b" in [a, b, c] stores ChoiceIndex{1}.
      const auto it = std::find(arg.choices.begin(), arg.choices.end(), raw);
      if (it == arg.choices.end()) {
        ErrorText list;
        for (const auto& c : arg.choices)
          list += (list.empty() ? "" : ", ") + coloured(&Style::good, ErrorText::own(std::string(c)));
        return fail(ErrorKind::InvalidValue, "invalid value " + coloured(&Style::warn, quoted(raw)) + " for '" +
                                                 coloured(&Style::literal, ErrorText::own(display_name(arg))) +
                                                 "'\n  [possible values: " + list + "]")
            .error();
      }
      level.matches.push(arg.id, ChoiceIndex{static_cast<std::size_t>(it - arg.choices.begin())});
      break;
    }
    case ValueKind::Flag: level.matches.push(arg.id, true); break;
  }
  return std::nullopt;
}

ErrorText Walker::unknown_argument_tip(std::string_view word) const {
  std::vector<std::string> names;
  for (const auto& a : levels_.back().cmd->args)
    if (!a.positional) names.push_back("--" + long_name_of(a));
  for (const auto& a : root_.args)
    if (a.global) names.push_back("--" + long_name_of(a));
  // Only the part before "=" is compared, so "--limt=5" suggests "--limit"; hidden aliases are
  // never offered.
  const auto eq = word.find('=');
  if (word.starts_with("--"))
    if (auto near = suggestion(word.substr(0, eq), names))
      return ErrorText::own("a similar argument exists: '" + *near + "'");
  // With no close name, a command that takes positionals gets the "-- word" tip, because after
  // "--" take_word reads the word as a positional. An empty result means the error has no tip
  // line.
  const bool takes_positional = std::any_of(levels_.back().cmd->args.begin(), levels_.back().cmd->args.end(),
                                            [](const ArgDecl& a) { return a.positional; });
  if (takes_positional) return "to pass " + quoted(word) + " as a value, use '-- " + ErrorText::argument(word) + "'";
  return {};
}

std::optional<ParseError> Walker::take_option(const ArgDecl& arg, std::optional<std::string_view> joined,
                                              std::size_t& i) {
  Level& level = levels_.back();
  // Once-only options are tracked per level, so the same option may still be given once at each
  // level, such as a global before and after a subcommand.
  if (!arg.repeated) {
    if (level.seen.contains(arg.id))
      return fail(ErrorKind::UsedMultipleTimes,
                  ErrorText::own("the argument '" + display_name(arg) + "' cannot be used multiple times"))
          .error();
    level.seen[arg.id] = &arg;
  }
  if (arg.kind == ValueKind::Flag) {
    // A flag given a joined value, as in "--refresh=yes", is an error rather than a setting.
    if (joined)
      return fail(ErrorKind::UnexpectedValue,
                  "unexpected value " + quoted(*joined) +
                      ErrorText::own(" for '" + display_name(arg) + "' found; no more were expected"))
          .error();
    return convert_and_store(level, arg, "true");
  }
  if (joined) return take_option_value(level, arg, *joined, i);
  // A separate value word that looks like an option is not taken as a value.
  if (i + 1 >= args_.size() || (args_[i + 1].size() > 1 && args_[i + 1][0] == '-')) {
    ErrorText tip;
    // For example, "--limit -5" fails with a tip to write "--limit=-5", while a lone "-" is still
    // taken as a value.
    if (i + 1 < args_.size())
      tip = "to pass " + quoted(args_[i + 1]) + ErrorText::own(" as a value, use '--" + long_name_of(arg) + "=") +
            ErrorText::argument(args_[i + 1]) + "'";
    return fail(ErrorKind::NoValue,
                ErrorText::own("a value is required for '" + display_name(arg) + "' but none was supplied"), tip)
        .error();
  }
  // Advancing the caller's index consumes the value word, so run's loop resumes after it;
  // take_option_value is then given the value's own word index.
  ++i;
  return take_option_value(level, arg, args_[i], i);
}

// `raw` lies in the argument `word`; where it holds a secret is noted, so
// that the process's command line can stop showing it.
std::optional<ParseError> Walker::take_option_value(Level& level, const ArgDecl& arg, std::string_view raw,
                                                    std::size_t word) {
  if (auto err = convert_and_store(level, arg, raw)) return err;
  // Environment values and defaults are converted directly and never pass through here, so only
  // command-line words are noted, and only after they convert without error.
  if (arg.secret == nullptr) return std::nullopt;
  if (const auto part = arg.secret(raw); part && part->second > 0) {
    // This offset holds only because raw is a view into args_[word]; joined values are substrings
    // of the word for that reason. For example, "--token=abc" puts raw at offset 8, so a secret
    // part {0, 3} is noted as 3 bytes from offset 8 of that word. A zero-length part is not noted.
    const auto start = static_cast<std::size_t>(raw.data() - args_[word].data());
    secret_arguments_.push_back(ArgumentBytes{word, start + part->first, part->second});
  }
  return std::nullopt;
}

std::optional<ParseError> Walker::run_help_subcommand(std::size_t i) {
  std::vector<std::string_view> path;
  const CommandDecl* cmd = levels_.back().cmd;
  // Follows the words after "help" down the tree by exact name, skipping any word that starts with
  // "-"; for example, "help tasks get" shows the long help of `tasks get`.
  for (std::size_t j = i + 1; j < args_.size(); ++j) {
    const std::string& word = args_[j];
    if (word.starts_with("-")) continue;
    const auto it = std::find_if(cmd->subcommands.begin(), cmd->subcommands.end(),
                                 [&](const CommandDecl& c) { return c.name == word; });
    if (it == cmd->subcommands.end())
      return fail(ErrorKind::InvalidSubcommand, "unrecognized subcommand " + quoted(word)).error();
    cmd = &*it;
    // Levels are pushed so that both the help text and an error's usage line name the path walked
    // so far.
    levels_.push_back(Level{cmd, {}, 0, {}});
  }
  return display(ErrorKind::DisplayHelp, help_text(chain(), true, out_style_)).error();
}

std::optional<ParseError> Walker::take_word(std::string_view word, std::size_t& i) {
  Level& level = levels_.back();
  const CommandDecl& cmd = *level.cmd;
  // Before "--", a level with subcommands never takes positional values: the word must name a
  // subcommand or be "help". A declared subcommand named "help" is matched first.
  if (!cmd.subcommands.empty() && !after_double_dash_) {
    const auto it = std::find_if(cmd.subcommands.begin(), cmd.subcommands.end(),
                                 [&](const CommandDecl& c) { return c.name == word; });
    if (it != cmd.subcommands.end()) {
      // The new level starts with no words counted, so a command given with nothing after it
      // reaches check_level with zero for help_when_empty.
      levels_.push_back(Level{&*it, {}, 0, {}});
      return std::nullopt;
    }
    if (word == "help") return run_help_subcommand(i);
    std::vector<std::string> names;
    for (const auto& c : cmd.subcommands) names.emplace_back(c.name);
    ErrorText tip;
    if (auto near = suggestion(word, names)) tip = ErrorText::own("a similar subcommand exists: '" + *near + "'");
    return fail(ErrorKind::InvalidSubcommand, "unrecognized subcommand " + quoted(word), tip).error();
  }
  for (const auto& a : cmd.args) {
    if (!a.positional) continue;
    // Positionals fill in declaration order: the first free one takes the word, and a repeated one
    // takes every later word. For example, <ID> followed by [TITLE]... with "a b c" gives ID a and
    // TITLE [b, c].
    if (a.repeated || !level.matches.contains(a.id)) return convert_and_store(level, a, word);
  }
  return fail(ErrorKind::UnknownArgument, "unexpected argument " + quoted(word) + " found").error();
}

std::optional<ParseError> Walker::apply_env_and_defaults(Level& level, const CommandDecl& owner) {
  for (const auto& a : owner.args) {
    // Anything given on the command line, or moved to the root as a global, is left alone.
    if (level.matches.contains(a.id)) continue;
    if (!a.env.empty()) {
      const char* value = std::getenv(std::string(a.env).c_str());
      // An empty variable counts as unset and falls through to the default. Conversion errors here
      // are reported the same way as command-line ones.
      if (value != nullptr && *value != '\0') {
        if (auto err = convert_and_store(level, a, value)) return err;
        continue;
      }
    }
    if (a.has_default)
      if (auto err = convert_and_store(level, a, a.default_text)) return err;
  }
  return std::nullopt;
}

std::optional<ParseError> Walker::check_level(Level& level, bool deepest) {
  const CommandDecl& cmd = *level.cmd;
  // Conflicts hold between options given at this level, in both directions.
  for (const auto& [id, arg] : level.seen) {
    // Only once-only options enter `seen`, so repeated options take no part in conflicts.
    // Iteration in id order decides which option of a pair is named first.
    if (arg->conflicts_with.empty() || !level.seen.contains(arg->conflicts_with)) continue;
    const ArgDecl* other = level.seen.at(arg->conflicts_with);
    return fail(ErrorKind::ArgumentConflict, ErrorText::own("the argument '" + display_name(*arg) +
                                                            "' cannot be used with '" + display_name(*other) + "'"))
        .error();
  }
  // Only the deepest level is checked for help-when-empty, a missing subcommand and missing
  // required arguments.
  if (!deepest) return std::nullopt;
  // This help is returned as an error, plain in the machine form and in standard error's colours
  // in the terminal form.
  if (cmd.help_when_empty && level.words_after_name == 0)
    return ParseError{ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand, help_text(chain(), false, Style{}),
                      help_text(chain(), false, err_style_)};
  if (cmd.subcommand_required && !cmd.subcommands.empty()) {
    ErrorText list;
    for (const auto& c : cmd.subcommands)
      list += (list.empty() ? "" : ", ") + coloured(&Style::literal, ErrorText::own(std::string(c.name)));
    // The list ends with "help", the word that take_word also accepts at this level.
    list += ", " + coloured(&Style::literal, "help");
    return fail(ErrorKind::MissingSubcommand,
                "'" + coloured(&Style::literal, ErrorText::own(command_path_text(chain()))) +
                    "' requires a subcommand but one was not provided\n  [subcommands: " + list + "]")
        .error();
  }
  ErrorText missing;
  // Every missing argument is listed in one error, and repeated positionals are never reported.
  for (const auto& a : cmd.args)
    if (a.required && !level.matches.contains(a.id) && !(a.positional && a.repeated))
      missing += "\n  " + coloured(&Style::good, ErrorText::own(display_name(a)));
  if (!missing.empty())
    return fail(ErrorKind::MissingRequiredArgument, "the following required arguments were not provided:" + missing)
        .error();
  return std::nullopt;
}

std::expected<Matches, ParseError> Walker::run() {
  levels_.push_back(Level{&root_, {}, 0, {}});
  // Index 0 is the program name and is never parsed.
  for (std::size_t i = 1; i < args_.size(); ++i) {
    const std::string_view word = args_[i];
    ++levels_.back().words_after_name;
    // After "--", a lone "-" and any word not starting with "-" are all treated as plain words.
    if (after_double_dash_ || word == "-" || !word.starts_with('-')) {
      if (auto err = take_word(word, i)) return std::unexpected(*err);
      continue;
    }
    if (word == "--") {
      after_double_dash_ = true;
      continue;
    }
    if (word.starts_with("--")) {
      const auto eq = word.find('=');
      const std::string_view name = word.substr(2, eq == std::string_view::npos ? std::string_view::npos : eq - 2);
      std::optional<std::string_view> joined;
      if (eq != std::string_view::npos) joined = word.substr(eq + 1);
      // --help and --version end the walk at once, wherever they stand and even with "=value",
      // before any later word is checked.
      if (name == "help") return display(ErrorKind::DisplayHelp, help_text(chain(), true, out_style_));
      if (name == "version")
        return display(ErrorKind::DisplayVersion, std::string(root_.name) + " " + std::string(version_) + "\n");
      const ArgDecl* arg = find_long(name);
      if (arg == nullptr)
        return fail(ErrorKind::UnknownArgument, "unexpected argument " + quoted(word) + " found",
                    unknown_argument_tip(word));
      if (auto err = take_option(*arg, joined, i)) return std::unexpected(*err);
      continue;
    }
    // Short options: "-h", "-V", "-t VALUE", "-tVALUE", "-t=VALUE".
    const char c = word[1];
    // Only the second character is examined, so "-hx" still shows help and short options never
    // bundle: "-ab" is option a with the joined value "b".
    if (c == 'h') return display(ErrorKind::DisplayHelp, help_text(chain(), false, out_style_));
    if (c == 'V')
      return display(ErrorKind::DisplayVersion, std::string(root_.name) + " " + std::string(version_) + "\n");
    const ArgDecl* arg = find_short(c);
    if (arg == nullptr)
      return fail(ErrorKind::UnknownArgument, "unexpected argument " + quoted(word) + " found",
                  unknown_argument_tip(word));
    std::optional<std::string_view> joined;
    // For "-t=VALUE" the "=" is dropped, and for "-tVALUE" the rest of the word is taken; "-t=5"
    // and "-t5" both give "5".
    if (word.size() > 2) joined = word.substr(word[2] == '=' ? 3 : 2);
    if (auto err = take_option(*arg, joined, i)) return std::unexpected(*err);
  }

  // Levels are checked root first, and the first error found is the one returned.
  for (std::size_t l = 0; l < levels_.size(); ++l)
    if (auto err = check_level(levels_[l], l + 1 == levels_.size())) return std::unexpected(*err);

  // Global options given below the root join the root's values; a deeper
  // level's value wins over a shallower one.
  Matches& root_matches = levels_.front().matches;
  // For example, a global given as a at the root and as b below a subcommand ends with only b at
  // the root, because take_all drops the root's own value.
  for (std::size_t l = 1; l < levels_.size(); ++l)
    for (const auto& a : root_.args)
      if (a.global && levels_[l].matches.contains(a.id)) {
        auto values = levels_[l].matches.take_all(a.id);
        root_matches.take_all(a.id);
        for (auto& v : values) root_matches.push(a.id, std::move(v));
      }
  // This runs after the merge, so a global given at any level counts as present at the root and
  // gets no environment value or default on top.
  for (auto& level : levels_)
    if (auto err = apply_env_and_defaults(level, *level.cmd)) return std::unexpected(*err);

  // Fold the levels into one nested result, deepest first.
  Matches result = std::move(levels_.back().matches);
  // levels_ always holds at least the root; with only the root the loop does not run, and the
  // root's matches are the result.
  for (std::size_t l = levels_.size() - 1; l > 0; --l) {
    Matches parent = std::move(levels_[l - 1].matches);
    parent.set_subcommand(std::string(levels_[l].cmd->name), std::move(result));
    result = std::move(parent);
  }
  // Secret locations are attached to the outermost Matches only.
  result.secret_arguments_ = std::move(secret_arguments_);
  return result;
}

std::expected<Matches, ParseError> parse_command_line(const CommandDecl& root, std::string_view version,
                                                      std::span<const std::string> args) {
  // Each call uses a fresh Walker, so no state survives between parses.
  return Walker(root, version, args).run();
}

// Builds an error in the same two forms as the walker's, but without tip, usage or help lines;
// `message` is used as given in both forms.
ParseError reader_error(ErrorKind kind, std::string message) {
  const Style style{colour_enabled_for(STDERR_FILENO)};
  const std::string line = " " + message + "\n";
  return ParseError{kind, "error:" + line, style.error("error:") + line};
}

}  // namespace torv::cli
