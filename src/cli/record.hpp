#pragma once
// Argument records and subcommand sets as typed tables.
//
// A record's table lists its fields in declaration order; each row is the
// argument's declaration plus the member it fills, so the builder
// (`declare_record`) and the reader (`read_record`) can never disagree on an
// id or a kind. A subcommand set's table lists its commands in order; each row
// names the alternative of the set's variant it produces.
//
//   template <> std::span<const Field<TaskGetArgs>> record_fields<TaskGetArgs>() {
//     static constexpr Field<TaskGetArgs> rows[] = {positional("id", "ID", &TaskGetArgs::id, "...")};
//     return rows;
//   }
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/parser.hpp"
#include "cli/shared_args.hpp"
#include "runtime/output_mode.hpp"

namespace torv::cli {

// ------------------------------------------------------------ value sets

template <class E>
struct ChoiceNames;
template <>
struct ChoiceNames<OutputMode> {
  static constexpr std::string_view names[] = {"human", "json", "ndjson"};
};
template <>
struct ChoiceNames<TopicMatchMode> {
  static constexpr std::string_view names[] = {"any", "all"};
};
template <>
struct ChoiceNames<TopicSortOrder> {
  static constexpr std::string_view names[] = {"relevance", "recent"};
};

// ------------------------------------------------------------ fields

template <class R>
using Binding = std::variant<std::string R::*, std::optional<std::string> R::*, std::vector<std::string> R::*,
                             std::uint64_t R::*, std::optional<std::int64_t> R::*, double R::*,
                             std::optional<double> R::*, bool R::*, std::optional<OutputMode> R::*,
                             TopicMatchMode R::*, TopicSortOrder R::*, AgentWriteArgs R::*, TopicCommonArgs R::*,
                             TaskAssertionTaskOverridesArgs R::*>;

template <class R>
struct Field {
  ArgDecl decl;
  Binding<R> target;
  bool flattened = false;
  std::string_view skipped_id{};  // flattened only: a field of the group this record declares itself

  // Chainable adjustments of a row.
  constexpr Field named(std::string_view long_name) const { auto f = *this; f.decl.long_name = long_name; return f; }
  constexpr Field short_name(char c) const { auto f = *this; f.decl.short_name = c; return f; }
  constexpr Field hidden_alias(std::string_view alias) const { auto f = *this; f.decl.hidden_alias = alias; return f; }
  constexpr Field env(std::string_view var, bool hide_value = false) const {
    auto f = *this;
    f.decl.env = var;
    f.decl.hide_env_value = hide_value;
    return f;
  }
  constexpr Field optional() const { auto f = *this; f.decl.required = false; return f; }
  constexpr Field global() const { auto f = *this; f.decl.global = true; return f; }
  constexpr Field conflicts_with(std::string_view id) const { auto f = *this; f.decl.conflicts_with = id; return f; }
  constexpr Field skipping(std::string_view id) const { auto f = *this; f.skipped_id = id; return f; }
  constexpr Field defaults_to(std::string_view text) const {
    auto f = *this;
    f.decl.default_text = text;
    f.decl.has_default = true;
    return f;
  }
};

// The table of a record; each record's grammar file specialises it.
template <class R>
std::span<const Field<R>> record_fields();

// Row makers, one per kind of field.
template <class R>
constexpr Field<R> positional(std::string_view id, std::string_view value_name, std::string R::*m,
                              std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .positional = true, .required = true}, m};
}
template <class R>
constexpr Field<R> path_positional(std::string_view id, std::string_view value_name, std::string R::*m,
                                   std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Path, .positional = true, .required = true}, m};
}
template <class R>
constexpr Field<R> words(std::string_view id, std::string_view value_name, std::vector<std::string> R::*m,
                         std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .positional = true, .repeated = true}, m};
}
template <class R>
constexpr Field<R> required_text(std::string_view id, std::string_view value_name, std::string R::*m,
                                 std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .required = true}, m};
}
template <class R>
constexpr Field<R> optional_text(std::string_view id, std::string_view value_name, std::optional<std::string> R::*m,
                                 std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help}, m};
}
template <class R>
constexpr Field<R> text_with_default(std::string_view id, std::string_view value_name, std::string R::*m,
                                     std::string_view default_text, std::string_view help = {}) {
  return Field<R>{{.id = id, .value_name = value_name, .help = help}, m}.defaults_to(default_text);
}
template <class R>
constexpr Field<R> repeated_text(std::string_view id, std::string_view value_name, std::vector<std::string> R::*m,
                                 std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .repeated = true}, m};
}
template <class R>
constexpr Field<R> unsigned_count(std::string_view id, std::string_view value_name, std::uint64_t R::*m,
                                  std::string_view default_text, std::string_view help = {}) {
  return Field<R>{{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Unsigned}, m}.defaults_to(default_text);
}
template <class R>
constexpr Field<R> decimal(std::string_view id, std::string_view value_name, double R::*m,
                           std::string_view default_text, std::string_view help = {}) {
  return Field<R>{{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Decimal}, m}.defaults_to(default_text);
}
template <class R>
constexpr Field<R> optional_decimal(std::string_view id, std::string_view value_name, std::optional<double> R::*m,
                                    std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Decimal}, m};
}
template <class R>
constexpr Field<R> signed_integer(std::string_view id, std::string_view value_name, std::optional<std::int64_t> R::*m,
                                  std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Signed}, m};
}
template <class R>
constexpr Field<R> optional_path(std::string_view id, std::string_view value_name, std::optional<std::string> R::*m,
                                 std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Path}, m};
}
template <class R>
constexpr Field<R> required_path(std::string_view id, std::string_view value_name, std::string R::*m,
                                 std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Path, .required = true}, m};
}
template <class R>
constexpr Field<R> flag(std::string_view id, bool R::*m, std::string_view help = {}) {
  return {{.id = id, .help = help, .kind = ValueKind::Flag}, m};
}
template <class R, class E>
constexpr Field<R> choice(std::string_view id, std::string_view value_name, E R::*m, std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Choice, .choices = ChoiceNames<E>::names}, m};
}
template <class R, class E>
constexpr Field<R> optional_choice(std::string_view id, std::string_view value_name, std::optional<E> R::*m,
                                   std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Choice, .choices = ChoiceNames<E>::names}, m};
}
// A whole other record taken over at this position.
template <class R, class G>
constexpr Field<R> flatten(G R::*m) {
  return {{}, m, true};
}

// ------------------------------------------------------------ building

template <class T>
concept FlattenedGroup = std::is_same_v<T, AgentWriteArgs> || std::is_same_v<T, TopicCommonArgs> ||
                         std::is_same_v<T, TaskAssertionTaskOverridesArgs>;

template <class R>
void declare_record(CommandDecl& cmd, std::string_view skipped_id = {}) {
  for (const auto& f : record_fields<R>()) {
    if (!f.flattened) {
      if (f.decl.id != skipped_id) cmd.args.push_back(f.decl);
      continue;
    }
    std::visit(
        [&](auto member) {
          using Group = std::remove_cvref_t<decltype(std::declval<R&>().*member)>;
          if constexpr (FlattenedGroup<Group>) declare_record<Group>(cmd, f.skipped_id);
        },
        f.target);
  }
}

// ------------------------------------------------------------ reading

inline ParseError missing_required(std::string_view id) {
  return reader_error(ErrorKind::MissingRequiredArgument,
                      "the following required argument was not provided: " + std::string(id));
}

namespace detail {

template <class T>
std::optional<T> value_as(std::optional<Value> v) {
  if (!v) return std::nullopt;
  if (auto* p = std::get_if<T>(&*v)) return std::move(*p);
  return std::nullopt;
}

template <class T>
std::vector<T> values_as(std::vector<Value> values) {
  std::vector<T> out;
  for (auto& v : values)
    if (auto* p = std::get_if<T>(&v)) out.push_back(std::move(*p));
  return out;
}

}  // namespace detail

template <class R>
std::expected<R, ParseError> read_record(Matches& matches, std::string_view skipped_id = {});

template <class R>
std::expected<void, ParseError> read_field(const Field<R>& f, R& record, Matches& m) {
  const std::string_view id = f.decl.id;
  std::expected<void, ParseError> ok;
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(record.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (auto v = detail::value_as<std::string>(m.take_one(id))) record.*member = std::move(*v);
          else ok = std::unexpected(missing_required(id));
        } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
          record.*member = detail::value_as<std::string>(m.take_one(id));
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          record.*member = detail::values_as<std::string>(m.take_all(id));
        } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, double>) {
          if (auto v = detail::value_as<T>(m.take_one(id))) record.*member = *v;
          else ok = std::unexpected(missing_required(id));
        } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
          record.*member = detail::value_as<std::int64_t>(m.take_one(id));
        } else if constexpr (std::is_same_v<T, std::optional<double>>) {
          record.*member = detail::value_as<double>(m.take_one(id));
        } else if constexpr (std::is_same_v<T, bool>) {
          record.*member = detail::value_as<bool>(m.take_one(id)).value_or(false);
        } else if constexpr (std::is_same_v<T, std::optional<OutputMode>>) {
          if (auto v = detail::value_as<ChoiceIndex>(m.take_one(id))) record.*member = static_cast<OutputMode>(v->index);
          else record.*member = std::nullopt;
        } else if constexpr (std::is_enum_v<T>) {
          if (auto v = detail::value_as<ChoiceIndex>(m.take_one(id))) record.*member = static_cast<T>(v->index);
          else ok = std::unexpected(missing_required(id));
        } else {
          static_assert(FlattenedGroup<T>);
          // A flattened group, read at its position from the same matches.
          auto group = read_record<T>(m, f.skipped_id);
          if (group) record.*member = std::move(*group);
          else ok = std::unexpected(group.error());
        }
      },
      f.target);
  return ok;
}

template <class R>
std::expected<R, ParseError> read_record(Matches& matches, std::string_view skipped_id) {
  R record{};
  for (const auto& f : record_fields<R>()) {
    if (!f.flattened && f.decl.id == skipped_id) continue;
    if (auto ok = read_field(f, record, matches); !ok) return std::unexpected(ok.error());
  }
  return record;
}

// ------------------------------------------------------------ subcommand sets

// A set is a struct with a `choice` variant of its alternatives; a leaf
// alternative holds `args` (or nothing), a group alternative holds `command`.
template <class Set>
struct SubcommandRow {
  std::string_view name;
  std::string_view about;
  void (*declare)(CommandDecl&);
  std::expected<Set, ParseError> (*read)(Matches&);
};

template <class Set>
std::span<const SubcommandRow<Set>> subcommand_rows();

template <class Set>
void declare_subcommands(CommandDecl& cmd);

template <class Set>
std::expected<Set, ParseError> read_subcommands(Matches& matches);

namespace detail {

template <class Alt>
concept LeafWithArgs = requires(Alt a) { a.args; };
template <class Alt>
concept GroupAlternative = requires(Alt a) { a.command; };

template <class Set, class Alt>
void declare_alternative(CommandDecl& cmd) {
  if constexpr (GroupAlternative<Alt>) {
    declare_subcommands<decltype(Alt{}.command)>(cmd);
    cmd.subcommand_required = true;
    cmd.help_when_empty = true;
  } else if constexpr (LeafWithArgs<Alt>) {
    declare_record<decltype(Alt{}.args)>(cmd);
  }
}

template <class Set, class Alt>
std::expected<Set, ParseError> read_alternative(Matches& m) {
  Alt alt{};
  if constexpr (GroupAlternative<Alt>) {
    auto nested = read_subcommands<decltype(Alt{}.command)>(m);
    if (!nested) return std::unexpected(nested.error());
    alt.command = std::move(*nested);
  } else if constexpr (LeafWithArgs<Alt>) {
    auto args = read_record<decltype(Alt{}.args)>(m);
    if (!args) return std::unexpected(args.error());
    alt.args = std::move(*args);
  }
  Set set{};
  set.choice = std::move(alt);
  return set;
}

}  // namespace detail

template <class Set, class Alt>
constexpr SubcommandRow<Set> subcommand(std::string_view name, std::string_view about = {}) {
  return {name, about, &detail::declare_alternative<Set, Alt>, &detail::read_alternative<Set, Alt>};
}

template <class Set>
void declare_subcommands(CommandDecl& cmd) {
  for (const auto& row : subcommand_rows<Set>()) {
    CommandDecl sub;
    sub.name = row.name;
    sub.about = row.about;
    row.declare(sub);
    cmd.subcommands.push_back(std::move(sub));
  }
}

template <class Set>
std::expected<Set, ParseError> read_subcommands(Matches& matches) {
  if (!matches.has_subcommand())
    return std::unexpected(
        reader_error(ErrorKind::MissingSubcommand, "a subcommand is required but one was not provided"));
  const std::string name = matches.subcommand_name();
  auto sub = matches.take_subcommand();
  for (const auto& row : subcommand_rows<Set>())
    if (row.name == name) return row.read(*sub);
  return std::unexpected(
      reader_error(ErrorKind::InvalidSubcommand, "the subcommand '" + name + "' wasn't recognized"));
}

}  // namespace torv::cli
