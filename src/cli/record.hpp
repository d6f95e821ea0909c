#pragma once
// Argument records and subcommand sets as typed tables, for grammar files.
//
// A record's table is a plain function returning its fields in declaration
// order; each row is the argument's declaration plus the member it fills, so
// the builder (`declare_record`) and the reader (`read_record`) can never
// disagree on an id or a kind. A set's table returns its subcommand rows in
// order; each row names the alternative of the set's variant it produces and
// points to the table of that alternative's record or nested set.
//
//   std::span<const Field<TaskGetArgs>> task_get_fields() {
//     static constexpr Field<TaskGetArgs> rows[] = {positional("id", "ID", &TaskGetArgs::id, "...")};
//     return rows;
//   }
//   ... subcommand<S, S::Get, task_get_fields>("get", "Fetch a task."), ...
//
// Enum fields take their value names from `ChoiceNames<E>`, which the grammar
// file owning the enum specialises. `flatten` takes a whole other record (a
// group) over at its position, read by the group's own table.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/parser.hpp"

namespace torv::cli {

// ------------------------------------------------------------ bindings

// The value names of enum `E`, in the order of its enumerators.
template <class E>
struct ChoiceNames;

// An enum member (or an optional one), read from the index of its choice.
template <class R>
struct EnumBinding {
  std::expected<void, ParseError> (*read)(Matches&, std::string_view id, R&);
};

// A group taken over at this position: it declares its own arguments and
// reads them into its part of the record.
template <class R>
struct GroupBinding {
  void (*declare)(CommandDecl&);
  std::expected<void, ParseError> (*read)(Matches&, R&);
};

template <class R>
using Binding = std::variant<std::string R::*, std::optional<std::string> R::*, std::vector<std::string> R::*,
                             std::uint64_t R::*, std::optional<std::int64_t> R::*, double R::*,
                             std::optional<double> R::*, bool R::*, EnumBinding<R>, GroupBinding<R>>;

template <class R>
struct Field {
  using Record = R;
  ArgDecl decl;
  Binding<R> target;

  constexpr bool flattened() const { return std::holds_alternative<GroupBinding<R>>(target); }

  // Chainable adjustments of a row.
  constexpr Field named(std::string_view long_name) const {
    auto f = *this;
    f.decl.long_name = long_name;
    return f;
  }
  constexpr Field short_name(char c) const {
    auto f = *this;
    f.decl.short_name = c;
    return f;
  }
  constexpr Field hidden_alias(std::string_view alias) const {
    auto f = *this;
    f.decl.hidden_alias = alias;
    return f;
  }
  constexpr Field env(std::string_view var, bool hide_value = false) const {
    auto f = *this;
    f.decl.env = var;
    f.decl.hide_env_value = hide_value;
    return f;
  }
  constexpr Field optional() const {
    auto f = *this;
    f.decl.required = false;
    return f;
  }
  constexpr Field global() const {
    auto f = *this;
    f.decl.global = true;
    return f;
  }
  constexpr Field conflicts_with(std::string_view id) const {
    auto f = *this;
    f.decl.conflicts_with = id;
    return f;
  }
  // A value given on the command line whose `part` is a secret: the process
  // stops showing it once the command line is parsed.
  constexpr Field secret(SecretPart part = whole_value) const {
    auto f = *this;
    f.decl.secret = part;
    return f;
  }
  constexpr Field defaults_to(std::string_view text) const {
    auto f = *this;
    f.decl.default_text = text;
    f.decl.has_default = true;
    return f;
  }
};

// A record's table: the plain function a row or a `flatten` points to.
template <class R>
using RecordTable = std::span<const Field<R>> (*)();

inline ParseError missing_required(std::string_view id) {
  return reader_error(ErrorKind::MissingRequiredArgument,
                      "the following required argument was not provided: " + std::string(id));
}

template <class R>
std::expected<R, ParseError> read_record(Matches& matches, std::span<const Field<R>> fields);
template <class R>
void declare_record(CommandDecl& cmd, std::span<const Field<R>> fields);

namespace detail {

// The record a member pointer or a part accessor (`G& part(R&)`) belongs to,
// and the type it reaches.
template <class P>
struct PartTraits;
template <class R, class M>
struct PartTraits<M R::*> {
  using Record = R;
  using Type = M;
};
template <class R, class G>
struct PartTraits<G& (*)(R&)> {
  using Record = R;
  using Type = G;
};
template <auto Part>
using RecordOf = typename PartTraits<decltype(Part)>::Record;
template <auto Part>
using PartType = typename PartTraits<decltype(Part)>::Type;

// The record a table describes.
template <auto Table>
using TableRecord = typename std::remove_cvref_t<decltype(Table()[0])>::Record;

template <class T>
struct EnumOf {
  using type = T;
  static constexpr bool optional = false;
};
template <class E>
struct EnumOf<std::optional<E>> {
  using type = E;
  static constexpr bool optional = true;
};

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

template <auto Member>
std::expected<void, ParseError> read_enum(Matches& m, std::string_view id, RecordOf<Member>& record) {
  using Shape = EnumOf<PartType<Member>>;
  using E = typename Shape::type;
  const auto index = value_as<ChoiceIndex>(m.take_one(id));
  if constexpr (Shape::optional) {
    record.*Member = index ? std::optional<E>(static_cast<E>(index->index)) : std::nullopt;
  } else {
    if (!index) return std::unexpected(missing_required(id));
    record.*Member = static_cast<E>(index->index);
  }
  return {};
}

template <auto Table>
void declare_group(CommandDecl& cmd) {
  declare_record(cmd, Table());
}

template <auto Part, auto Table>
std::expected<void, ParseError> read_group(Matches& m, RecordOf<Part>& record) {
  auto group = read_record(m, Table());
  if (!group) return std::unexpected(std::move(group.error()));
  // The part may be the group's record or extend it; only the group's fields are written.
  TableRecord<Table>& part = std::invoke(Part, record);
  part = std::move(*group);
  return {};
}

}  // namespace detail

// ------------------------------------------------------------ row makers

// One per kind of field.
template <class R>
constexpr Field<R> positional(std::string_view id, std::string_view value_name, std::string R::* m,
                              std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .positional = true, .required = true}, m};
}
template <class R>
constexpr Field<R> path_positional(std::string_view id, std::string_view value_name, std::string R::* m,
                                   std::string_view help = {}) {
  return {
      {.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Path, .positional = true, .required = true},
      m};
}
template <class R>
constexpr Field<R> words(std::string_view id, std::string_view value_name, std::vector<std::string> R::* m,
                         std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .positional = true, .repeated = true}, m};
}
template <class R>
constexpr Field<R> required_text(std::string_view id, std::string_view value_name, std::string R::* m,
                                 std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .required = true}, m};
}
template <class R>
constexpr Field<R> optional_text(std::string_view id, std::string_view value_name, std::optional<std::string> R::* m,
                                 std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help}, m};
}
template <class R>
constexpr Field<R> text_with_default(std::string_view id, std::string_view value_name, std::string R::* m,
                                     std::string_view default_text, std::string_view help = {}) {
  return Field<R>{{.id = id, .value_name = value_name, .help = help}, m}.defaults_to(default_text);
}
template <class R>
constexpr Field<R> repeated_text(std::string_view id, std::string_view value_name, std::vector<std::string> R::* m,
                                 std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .repeated = true}, m};
}
template <class R>
constexpr Field<R> unsigned_count(std::string_view id, std::string_view value_name, std::uint64_t R::* m,
                                  std::string_view default_text, std::string_view help = {}) {
  return Field<R>{{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Unsigned}, m}.defaults_to(
      default_text);
}
template <class R>
constexpr Field<R> decimal(std::string_view id, std::string_view value_name, double R::* m,
                           std::string_view default_text, std::string_view help = {}) {
  return Field<R>{{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Decimal}, m}.defaults_to(
      default_text);
}
template <class R>
constexpr Field<R> optional_decimal(std::string_view id, std::string_view value_name, std::optional<double> R::* m,
                                    std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Decimal}, m};
}
template <class R>
constexpr Field<R> signed_integer(std::string_view id, std::string_view value_name, std::optional<std::int64_t> R::* m,
                                  std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Signed}, m};
}
template <class R>
constexpr Field<R> optional_path(std::string_view id, std::string_view value_name, std::optional<std::string> R::* m,
                                 std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Path}, m};
}
template <class R>
constexpr Field<R> required_path(std::string_view id, std::string_view value_name, std::string R::* m,
                                 std::string_view help = {}) {
  return {{.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Path, .required = true}, m};
}
template <class R>
constexpr Field<R> flag(std::string_view id, bool R::* m, std::string_view help = {}) {
  return {{.id = id, .help = help, .kind = ValueKind::Flag}, m};
}
// An enum member, one of `ChoiceNames<E>::names`; an optional enum may be absent.
template <auto Member, class R = detail::RecordOf<Member>>
constexpr Field<R> choice(std::string_view id, std::string_view value_name, std::string_view help = {}) {
  using E = typename detail::EnumOf<detail::PartType<Member>>::type;
  static_assert(std::is_enum_v<E>, "choice binds an enum member or an optional enum member");
  return {
      {.id = id, .value_name = value_name, .help = help, .kind = ValueKind::Choice, .choices = ChoiceNames<E>::names},
      EnumBinding<R>{&detail::read_enum<Member>}};
}
// A group read by `Table` into `Part`: a member of the record (of the group's
// type, or of a type extending it) or an accessor `G& part(R&)`.
template <auto Part, auto Table, class R = detail::RecordOf<Part>>
constexpr Field<R> flatten() {
  static_assert(std::is_convertible_v<detail::PartType<Part>&, detail::TableRecord<Table>&>,
                "the flattened part must be the group's record or extend it");
  return {{}, GroupBinding<R>{&detail::declare_group<Table>, &detail::read_group<Part, Table>}};
}

// ------------------------------------------------------------ building and reading

template <class R>
void declare_record(CommandDecl& cmd, std::span<const Field<R>> fields) {
  for (const auto& f : fields) {
    if (const auto* group = std::get_if<GroupBinding<R>>(&f.target)) group->declare(cmd);
    else cmd.args.push_back(f.decl);
  }
}

template <class R>
std::expected<void, ParseError> read_field(const Field<R>& f, R& record, Matches& m) {
  const std::string_view id = f.decl.id;
  std::expected<void, ParseError> ok;
  std::visit(
      [&](auto target) {
        using B = decltype(target);
        if constexpr (std::is_same_v<B, GroupBinding<R>>) {
          ok = target.read(m, record);
        } else if constexpr (std::is_same_v<B, EnumBinding<R>>) {
          ok = target.read(m, id, record);
        } else {
          using T = std::remove_cvref_t<decltype(record.*target)>;
          if constexpr (std::is_same_v<T, std::string>) {
            if (auto v = detail::value_as<std::string>(m.take_one(id))) record.*target = std::move(*v);
            else ok = std::unexpected(missing_required(id));
          } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            record.*target = detail::value_as<std::string>(m.take_one(id));
          } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            record.*target = detail::values_as<std::string>(m.take_all(id));
          } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, double>) {
            if (auto v = detail::value_as<T>(m.take_one(id))) record.*target = *v;
            else ok = std::unexpected(missing_required(id));
          } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
            record.*target = detail::value_as<std::int64_t>(m.take_one(id));
          } else if constexpr (std::is_same_v<T, std::optional<double>>) {
            record.*target = detail::value_as<double>(m.take_one(id));
          } else {
            static_assert(std::is_same_v<T, bool>);
            record.*target = detail::value_as<bool>(m.take_one(id)).value_or(false);
          }
        }
      },
      f.target);
  return ok;
}

template <class R>
std::expected<R, ParseError> read_record(Matches& matches, std::span<const Field<R>> fields) {
  R record{};
  for (const auto& f : fields)
    if (auto ok = read_field(f, record, matches); !ok) return std::unexpected(std::move(ok.error()));
  return record;
}

// ------------------------------------------------------------ subcommand sets

// A set is a struct with a `choice` variant of its alternatives; a leaf
// alternative holds `args` (or nothing), a group alternative holds `command`.
template <class Set>
struct SubcommandRow {
  std::string_view name;
  std::string_view about;
  std::size_t alternative;  // index in the set's variant
  void (*declare)(CommandDecl&);
  std::expected<Set, ParseError> (*read)(Matches&);
};

// A set's table: the plain function a group row points to.
template <class Set>
using SetTable = std::span<const SubcommandRow<Set>> (*)();

template <class Set>
void declare_subcommands(CommandDecl& cmd, std::span<const SubcommandRow<Set>> rows);
template <class Set>
std::expected<Set, ParseError> read_subcommands(Matches& matches, std::span<const SubcommandRow<Set>> rows);

namespace detail {

template <class Alt>
concept LeafWithArgs = requires(Alt a) { a.args; };
template <class Alt>
concept GroupAlternative = requires(Alt a) { a.command; };

template <class Alt, class... Ts>
constexpr std::size_t index_in(const std::variant<Ts...>*) {
  constexpr bool found[] = {std::is_same_v<Alt, Ts>...};
  for (std::size_t i = 0; i < sizeof...(Ts); ++i)
    if (found[i]) return i;
  return sizeof...(Ts);
}
template <class Set>
using Choices = decltype(Set::choice);
template <class Set, class Alt>
inline constexpr std::size_t alternative_index = index_in<Alt>(static_cast<const Choices<Set>*>(nullptr));

// The table an alternative needs: its record's, its nested set's, or none.
template <class Alt>
constexpr auto table_kind() {
  if constexpr (GroupAlternative<Alt>) return SetTable<decltype(Alt::command)>{};
  else if constexpr (LeafWithArgs<Alt>) return RecordTable<decltype(Alt::args)>{};
  else return nullptr;
}
template <class Alt>
using TableFor = decltype(table_kind<Alt>());

template <class Alt, auto Table>
void declare_alternative(CommandDecl& cmd) {
  if constexpr (GroupAlternative<Alt>) {
    declare_subcommands(cmd, Table());
    cmd.subcommand_required = true;
    cmd.help_when_empty = true;
  } else if constexpr (LeafWithArgs<Alt>) {
    declare_record(cmd, Table());
  }
}

template <class Set, class Alt, auto Table>
std::expected<Set, ParseError> read_alternative(Matches& m) {
  Alt alt{};
  if constexpr (GroupAlternative<Alt>) {
    auto nested = read_subcommands(m, Table());
    if (!nested) return std::unexpected(std::move(nested.error()));
    alt.command = std::move(*nested);
  } else if constexpr (LeafWithArgs<Alt>) {
    auto args = read_record(m, Table());
    if (!args) return std::unexpected(std::move(args.error()));
    alt.args = std::move(*args);
  }
  Set set{};
  set.choice = std::move(alt);
  return set;
}

}  // namespace detail

// The row of alternative `Alt` of `Set`; `Table` is the table of its record
// (leaf with `args`) or of its nested set (group), and none for a bare leaf.
template <class Set, class Alt, auto Table = nullptr>
constexpr SubcommandRow<Set> subcommand(std::string_view name, std::string_view about = {}) {
  static_assert(detail::alternative_index<Set, Alt> < std::variant_size_v<detail::Choices<Set>>,
                "the alternative is not one of the set's");
  static_assert(std::is_same_v<decltype(Table), detail::TableFor<Alt>>,
                "the table does not match the alternative's record or nested set");
  return {name, about, detail::alternative_index<Set, Alt>, &detail::declare_alternative<Alt, Table>,
          &detail::read_alternative<Set, Alt, Table>};
}

template <class Set>
void declare_subcommands(CommandDecl& cmd, std::span<const SubcommandRow<Set>> rows) {
  for (const auto& row : rows) {
    CommandDecl sub;
    sub.name = row.name;
    sub.about = row.about;
    row.declare(sub);
    cmd.subcommands.push_back(std::move(sub));
  }
}

template <class Set>
std::expected<Set, ParseError> read_subcommands(Matches& matches, std::span<const SubcommandRow<Set>> rows) {
  if (!matches.has_subcommand())
    return std::unexpected(
        reader_error(ErrorKind::MissingSubcommand, "a subcommand is required but one was not provided"));
  const std::string name = matches.subcommand_name();
  auto sub = matches.take_subcommand();
  for (const auto& row : rows)
    if (row.name == name) return row.read(*sub);
  return std::unexpected(reader_error(ErrorKind::InvalidSubcommand, "the subcommand '" + name + "' wasn't recognized"));
}

}  // namespace torv::cli
