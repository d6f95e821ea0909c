#pragma once
// The command-line parser engine: declarations as data, one walk over the
// arguments, the parser's own checks, version and error texts (help and the
// names it shows are in help.hpp).
//
// Grammar files describe commands with `CommandDecl` and `ArgDecl` (mostly
// through the typed tables of record.hpp); `parse_command_line` turns the
// process arguments into `Matches` or a `ParseError`.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace torv::cli {

enum class ValueKind { Text, Path, Unsigned, Signed, Decimal, Choice, Flag };

// Where a value holds a secret: its first byte and its size, or none.
using SecretPart = std::optional<std::pair<std::size_t, std::size_t>> (*)(std::string_view value);

// A value that is a secret as a whole.
inline std::optional<std::pair<std::size_t, std::size_t>> whole_value(std::string_view value) {
  return std::pair<std::size_t, std::size_t>{0, value.size()};
}

// Bytes of the process arguments that hold a secret: `size` bytes of word
// `word` (0 being the program path), from `offset`.
struct ArgumentBytes {
  std::size_t word = 0;
  std::size_t offset = 0;
  std::size_t size = 0;
};

// One argument of a command. All texts point into static tables.
struct ArgDecl {
  std::string_view id{};         // also the long name with "_" as "-", unless `long_name` is set
  std::string_view long_name{};  // explicit long name (without "--")
  std::string_view value_name{};
  std::string_view help{};
  ValueKind kind = ValueKind::Text;
  bool positional = false;
  bool repeated = false;  // option: one value per occurrence, appended; positional: word list
  bool required = false;
  char short_name = 0;
  std::string_view hidden_alias{};  // accepted, never shown in help
  std::string_view default_text{};  // parsed like a command-line value when the option is absent
  bool has_default = false;
  std::string_view env{};  // environment fallback (an empty value counts as unset)
  bool hide_env_value = false;
  std::span<const std::string_view> choices{};
  bool global = false;                // accepted at every level below the root
  std::string_view conflicts_with{};  // id of an argument it may not stand beside (both ways)
  SecretPart secret = nullptr;        // the part of a value on the command line that is a secret
};

struct CommandDecl {
  std::string_view name{};
  std::string_view about{};
  std::string_view long_about{};
  std::vector<ArgDecl> args;
  std::vector<CommandDecl> subcommands;
  bool subcommand_required = false;
  bool help_when_empty = false;
};

struct ChoiceIndex {
  std::size_t index = 0;
};
// Text and Path values are both held as byte strings.
using Value = std::variant<std::string, std::uint64_t, std::int64_t, double, ChoiceIndex, bool>;

// What one command level of a successful parse holds: values by argument id,
// in command-line order, and the chosen subcommand with its own matches.
class Matches {
 public:
  void push(std::string_view id, Value value) { values_[id].push_back(std::move(value)); }
  bool contains(std::string_view id) const { return values_.contains(id); }
  // Moves the values of `id` out; an empty list when there are none.
  std::vector<Value> take_all(std::string_view id);
  // Moves the last value of `id` out, or none.
  std::optional<Value> take_one(std::string_view id);

  void set_subcommand(std::string name, Matches matches);
  bool has_subcommand() const { return subcommand_ != nullptr; }
  const std::string& subcommand_name() const { return subcommand_name_; }
  // Moves the subcommand's matches out; the name stays readable.
  std::unique_ptr<Matches> take_subcommand() { return std::move(subcommand_); }

  // The root's: where the command line holds the secrets that options with a
  // `secret` part took as their values, in command-line order.
  std::vector<ArgumentBytes> take_secret_arguments() { return std::move(secret_arguments_); }

 private:
  friend class Walker;
  std::map<std::string_view, std::vector<Value>> values_;
  std::string subcommand_name_;
  std::unique_ptr<Matches> subcommand_;
  std::vector<ArgumentBytes> secret_arguments_;
};

enum class ErrorKind {
  DisplayHelp,
  DisplayVersion,
  DisplayHelpOnMissingArgumentOrSubcommand,
  MissingSubcommand,
  MissingRequiredArgument,
  InvalidSubcommand,
  UnknownArgument,
  InvalidValue,
  InvalidUtf8,
  ArgumentConflict,
  UsedMultipleTimes,
  NoValue,
  UnexpectedValue,
};

struct ParseError {
  ErrorKind kind;
  // Help and version: the text to print. An error: the machine text, without
  // colour, the quoted arguments as given (bytes that are not UTF-8 as U+FFFD).
  std::string text;
  // The same error for a terminal: the parser's colours, and the control
  // characters of the quoted arguments shown as escapes
  // (escape_terminal_controls). Both are built in one walk.
  std::string terminal_text;

  bool is_display() const { return kind == ErrorKind::DisplayHelp || kind == ErrorKind::DisplayVersion; }
  int exit_code() const { return is_display() ? 0 : 2; }
};

// Parses `args` (the first being the program path) against `root`.
// `version` is the root's version, propagated to every command.
std::expected<Matches, ParseError> parse_command_line(const CommandDecl& root, std::string_view version,
                                                      std::span<const std::string> args);

// An error raised after the parse (by the readers), rendered like the
// parser's own errors.
ParseError reader_error(ErrorKind kind, std::string message);

}  // namespace torv::cli
