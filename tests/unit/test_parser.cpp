// The parser engine over a small grammar that uses every kind of field.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>

#include "cli/root.hpp"
#include "cli/shared_args_grammar.hpp"

using namespace torv;
using namespace torv::cli;

namespace {

// The grammar has one field of each kind. topic and agent are filled by the shared flattened
// groups, so their options, such as -t, --match, --exclude-node-type and --actor, appear directly
// on create.
struct DemoArgs {
  std::vector<std::string> title;
  std::optional<std::string> note;
  std::string status;
  std::vector<std::string> tags;
  // The row's default text "50" is parsed into this field when --limit is absent, so 0 is never
  // what a parse leaves here.
  std::uint64_t limit = 0;
  std::optional<std::int64_t> span;
  std::optional<double> confidence;
  std::optional<std::string> input;
  bool confirm = false;
  TopicCommonArgs topic;
  AgentWriteArgs agent;
};
struct DemoGetArgs {
  std::string id;
};
// Reading the subcommands fills the alternative that matches the word given after "demo".
struct DemoCommands {
  struct Create {
    DemoArgs args;
  };
  struct Get {
    DemoGetArgs args;
  };
  std::variant<Create, Get> choice;
};

std::span<const Field<DemoArgs>> demo_fields() {
  using R = DemoArgs;
  // Static storage keeps the returned span valid after the call. Each row ties an option name and
  // a value name to a member pointer. .named("tag") makes the option --tag, while the row's own
  // name stays "tags".
  static constexpr Field<R> rows[] = {
      words("title", "TITLE", &R::title, "Title words."),
      optional_text("note", "TEXT", &R::note),
      text_with_default("status", "STATUS", &R::status, "backlog"),
      repeated_text("tags", "TAG", &R::tags).named("tag"),
      unsigned_count("limit", "N", &R::limit, "50"),
      signed_integer("span", "N", &R::span),
      optional_decimal("confidence", "N", &R::confidence),
      optional_path("input", "PATH", &R::input),
      flag("confirm", &R::confirm),
      flatten<&R::topic, topic_common_fields>(),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}
std::span<const Field<DemoGetArgs>> demo_get_fields() {
  // A single positional; without it get fails with MissingRequiredArgument.
  static constexpr Field<DemoGetArgs> rows[] = {positional("id", "ID", &DemoGetArgs::id)};
  return rows;
}
std::span<const SubcommandRow<DemoCommands>> demo_command_rows() {
  // Each row binds a word to the variant alternative it fills and to the function giving that
  // alternative's fields.
  static constexpr SubcommandRow<DemoCommands> rows[] = {
      subcommand<DemoCommands, DemoCommands::Create, demo_fields>("create", "Create one."),
      subcommand<DemoCommands, DemoCommands::Get, demo_get_fields>("get", "Get one."),
  };
  return rows;
}

struct Parsed {
  GlobalOptions globals;
  std::optional<DemoCommands> demo;
};

// Global options sit on the root, and create and get sit under the demo group. Both levels require
// a subcommand and show help when empty. Nothing given at a level yields
// DisplayHelpOnMissingArgumentOrSubcommand, while only options and no subcommand yields
// MissingSubcommand.
CommandDecl demo_root() {
  CommandDecl root;
  root.name = "torv";
  declare_record(root, global_option_fields());
  CommandDecl group;
  group.name = "demo";
  group.about = "Demo group.";
  declare_subcommands(group, demo_command_rows());
  group.subcommand_required = group.help_when_empty = true;
  root.subcommands.push_back(std::move(group));
  root.subcommand_required = root.help_when_empty = true;
  return root;
}

// The program name is put first because parse_command_line reads it as argv[0], and "0.1.0" is the
// text shown by --version. Global options are read first, and the demo group only if one was
// matched. Help, version and every failure all come back as a ParseError.
std::expected<Parsed, ParseError> parse(std::vector<std::string> words) {
  words.insert(words.begin(), "torv");
  const CommandDecl root = demo_root();
  auto m = parse_command_line(root, "0.1.0", words);
  if (!m) return std::unexpected(m.error());
  Parsed out;
  auto g = read_record(*m, global_option_fields());
  if (!g) return std::unexpected(g.error());
  out.globals = std::move(*g);
  if (m->has_subcommand()) {
    auto group = m->take_subcommand();
    auto demo = read_subcommands(*group, demo_command_rows());
    if (!demo) return std::unexpected(demo.error());
    out.demo = std::move(*demo);
  }
  return out;
}

// On failure the EXPECT reports the parser's own text, and default DemoArgs are returned so the
// caller's checks still run.
DemoArgs create(std::vector<std::string> words) {
  words.insert(words.begin(), {"demo", "create"});
  auto p = parse(words);
  EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().text);
  if (!p) return {};
  // The words start with "demo create", so a successful parse holds the Create alternative.
  return std::get<DemoCommands::Create>(p->demo->choice).args;
}

// The parse must fail; the test then compares only the kind of failure, not its text.
ErrorKind error_of(std::vector<std::string> words) {
  auto p = parse(std::move(words));
  EXPECT_FALSE(p.has_value());
  return p ? ErrorKind::DisplayHelp : p.error().kind;
}

// Sets a variable, or unsets it for nullptr, for one scope, and on destruction puts the old value
// back or unsets it. Only the name pointer is kept, so the name must outlive the object, as string
// literals do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The help the parser prints for `torv <words>`, colour off.
std::string help_of(std::vector<std::string> words) {
  // NO_COLOR keeps colour escapes out of the help, so plain substrings can be searched in it.
  ScopedEnv no_color("NO_COLOR", "1");
  auto p = parse(std::move(words));
  EXPECT_FALSE(p.has_value());
  if (p) return {};
  EXPECT_EQ(p.error().kind, ErrorKind::DisplayHelp);
  return p.error().text;
}

// Title words gather from both sides of an option. --tag takes exactly one word. After "--",
// hyphenated words are titles too, and a lone "-" or the word "help" is a plain title word under
// create.
TEST(Parser, WordListsGatherAroundOptionsAndAfterDoubleDash) {
  EXPECT_EQ(create({"buy", "--tag", "x", "milk", "now"}).title, (std::vector<std::string>{"buy", "milk", "now"}));
  EXPECT_EQ(create({"buy", "--tag", "x", "milk"}).tags, (std::vector<std::string>{"x"}));
  EXPECT_EQ(create({"buy", "--", "-x", "++"}).title, (std::vector<std::string>{"buy", "-x", "++"}));
  EXPECT_EQ(create({"-", "help", "list"}).title, (std::vector<std::string>{"-", "help", "list"}));
  EXPECT_TRUE(create({}).title.empty());
}

// "--note=" gives a present empty value and leaves the next word as a title. The parser does not
// split on commas: "a,b" stays one tag.
TEST(Parser, EmptyJoinedValueIsPresentAndSwallowsNothing) {
  const auto args = create({"--note=", "word"});
  EXPECT_EQ(args.note, std::optional<std::string>(""));
  EXPECT_EQ(args.title, std::vector<std::string>{"word"});
  EXPECT_EQ(create({"--note", ""}).note, std::optional<std::string>(""));
  EXPECT_FALSE(create({}).note.has_value());
  EXPECT_EQ(create({"--tag", "a,b", "--tag=c"}).tags, (std::vector<std::string>{"a,b", "c"}));
}

// Text defaults are parsed like given values ("backlog", "50", the match mode Any), and absent
// optional fields stay empty.
TEST(Parser, DefaultsAreParsedFromTheirText) {
  const auto args = create({});
  EXPECT_EQ(args.status, "backlog");
  EXPECT_EQ(args.limit, 50u);
  EXPECT_EQ(args.topic.match_mode, TopicMatchMode::Any);
  EXPECT_FALSE(args.confirm);
  EXPECT_FALSE(args.span.has_value());
}

// Unsigned counts take leading zeros and a leading + and go up to exactly 2^64−1. One more
// overflows, and a sign, hex, underscores, a decimal point, a leading space or an empty value are
// all refused. Signed values reach INT64_MIN. Decimals take a leading dot, exponents, Infinity and
// NaN, but not hex floats, a dangling "e" or a leading space.
TEST(Parser, NumbersAreStrictDecimal) {
  EXPECT_EQ(create({"--limit", "010"}).limit, 10u);
  EXPECT_EQ(create({"--limit", "+5"}).limit, 5u);
  EXPECT_EQ(create({"--limit", "18446744073709551615"}).limit, 18446744073709551615u);
  EXPECT_EQ(create({"--span=-5"}).span, std::optional<std::int64_t>(-5));
  EXPECT_EQ(create({"--span=-9223372036854775808"}).span, std::optional<std::int64_t>(INT64_MIN));
  EXPECT_EQ(create({"--confidence", ".5"}).confidence, std::optional<double>(0.5));
  EXPECT_EQ(create({"--confidence", "1e3"}).confidence, std::optional<double>(1000.0));
  EXPECT_TRUE(std::isinf(*create({"--confidence=-Infinity"}).confidence));
  EXPECT_TRUE(std::isnan(*create({"--confidence", "NaN"}).confidence));
  for (const char* bad : {"0x10", "-1", "18446744073709551616", " 5", "", "1_000", "5.0"})
    EXPECT_EQ(error_of({"demo", "create", std::string("--limit=") + bad}), ErrorKind::InvalidValue) << bad;
  for (const char* bad : {"9223372036854775808", "--5", "+-1", "1.0"})
    EXPECT_EQ(error_of({"demo", "create", std::string("--span=") + bad}), ErrorKind::InvalidValue) << bad;
  for (const char* bad : {"e5", ".", "0x1p3", " 1", "1e", "infx"})
    EXPECT_EQ(error_of({"demo", "create", std::string("--confidence=") + bad}), ErrorKind::InvalidValue) << bad;
}

// A separate word starting with a hyphen is never taken as a value, so "--span -5" is NoValue
// while "--span=-5" works. Under get, "-5" is read as an unknown option rather than a positional.
// A lone "-" is still a valid value.
TEST(Parser, HyphenValuesOnlyWhenJoined) {
  EXPECT_EQ(error_of({"demo", "create", "--span", "-5"}), ErrorKind::NoValue);
  EXPECT_EQ(error_of({"demo", "create", "--note", "--json"}), ErrorKind::NoValue);
  EXPECT_EQ(error_of({"demo", "create", "--note"}), ErrorKind::NoValue);
  EXPECT_EQ(error_of({"demo", "get", "-5"}), ErrorKind::UnknownArgument);
  EXPECT_EQ(create({"--note", "-"}).note, std::optional<std::string>("-"));
}

// Each option and flag may appear once, flags take no value, and value sets such as --match and
// --output are case sensitive. Abbreviations like --limi are unknown. --actor exists only where
// the agent write group is flattened, so get refuses it.
TEST(Parser, OnceOnlyOptionsFlagsAndValueSets) {
  EXPECT_EQ(error_of({"demo", "create", "--note", "a", "--note", "b"}), ErrorKind::UsedMultipleTimes);
  EXPECT_EQ(error_of({"demo", "create", "--confirm", "--confirm"}), ErrorKind::UsedMultipleTimes);
  EXPECT_EQ(error_of({"demo", "create", "--confirm=true"}), ErrorKind::UnexpectedValue);
  EXPECT_EQ(error_of({"--json", "--json", "demo", "get", "x"}), ErrorKind::UsedMultipleTimes);
  EXPECT_EQ(error_of({"demo", "create", "--match", "ALL"}), ErrorKind::InvalidValue);
  EXPECT_EQ(error_of({"demo", "create", "--match", "all", "--match", "any"}), ErrorKind::UsedMultipleTimes);
  EXPECT_EQ(create({"--match", "all"}).topic.match_mode, TopicMatchMode::All);
  EXPECT_EQ(error_of({"--output", "JSON", "demo", "get", "x"}), ErrorKind::InvalidValue);
  EXPECT_EQ(error_of({"demo", "create", "--limi", "3"}), ErrorKind::UnknownArgument);
  EXPECT_EQ(error_of({"demo", "create", "--actor"}), ErrorKind::NoValue);
  EXPECT_EQ(error_of({"demo", "get", "x", "--actor", "a:b"}), ErrorKind::UnknownArgument);
}

// "-tb" joins the value to the short form, and "--topic=c,d" stays one value. The plural
// --exclude-node-types is a hidden alias: it is accepted, but help shows only the singular
// spelling.
TEST(Parser, ShortFormsAndHiddenAlias) {
  const auto args = create({"-t", "a", "-tb", "--topic=c,d", "--exclude-node-types", "m", "--exclude-node-type", "n"});
  EXPECT_EQ(args.topic.topics, (std::vector<std::string>{"a", "b", "c,d"}));
  EXPECT_EQ(args.topic.exclude_node_types, (std::vector<std::string>{"m", "n"}));
  const std::string help = help_of({"demo", "create", "--help"});
  EXPECT_NE(help.find("--exclude-node-type <TYPE>"), std::string::npos);
  EXPECT_EQ(help.find("exclude-node-types"), std::string::npos);
  EXPECT_NE(help.find("-t, --topic <TOPIC>"), std::string::npos);
}

// Text values must be valid UTF-8, and both byte sequences here are refused. Path values keep raw
// bytes but may not be empty, and that also holds for the global --config.
TEST(Parser, TextMustBeUtf8ButPathsAreBytes) {
  EXPECT_EQ(error_of({"demo", "create", "--note", "\xFF"}), ErrorKind::InvalidUtf8);
  EXPECT_EQ(error_of({"demo", "get", "\xC0\xAF"}), ErrorKind::InvalidUtf8);
  EXPECT_EQ(create({"--input", "a\xFF"}).input, std::optional<std::string>("a\xFF"));
  EXPECT_EQ(error_of({"demo", "create", "--input="}), ErrorKind::InvalidValue);
  EXPECT_EQ(error_of({"--config", "", "demo", "get", "x"}), ErrorKind::InvalidValue);
}

// An empty positional is a real value. A second positional has no slot, so it is an unknown
// argument.
TEST(Parser, PositionalsAndRequiredArguments) {
  auto p = parse({"demo", "get", ""});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(std::get<DemoCommands::Get>(p->demo->choice).args.id, "");
  EXPECT_EQ(error_of({"demo", "get"}), ErrorKind::MissingRequiredArgument);
  EXPECT_EQ(error_of({"demo", "get", "a", "b"}), ErrorKind::UnknownArgument);
}

// Help asked for exits with 0, while help shown for a missing subcommand exits with 2. "help demo
// get" prints the nested usage, and an unknown name after help is InvalidSubcommand. A mistyped
// subcommand error suggests the close name. -V prints the version text passed in parse.
TEST(Parser, GroupsHelpVersionAndSubcommands) {
  EXPECT_EQ(error_of({}), ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand);
  EXPECT_EQ(error_of({"demo"}), ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand);
  EXPECT_EQ(error_of({"--json", "demo"}), ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand);
  EXPECT_EQ(error_of({"demo", "--json"}), ErrorKind::MissingSubcommand);
  EXPECT_EQ(error_of({"--json"}), ErrorKind::MissingSubcommand);
  EXPECT_EQ(error_of({"demo", "creat"}), ErrorKind::InvalidSubcommand);
  EXPECT_NE(parse({"demo", "creat"}).error().text.find("'create'"), std::string::npos);
  EXPECT_EQ(error_of({"demo", "create", "--help"}), ErrorKind::DisplayHelp);
  EXPECT_EQ(error_of({"help", "demo", "get"}), ErrorKind::DisplayHelp);
  EXPECT_EQ(error_of({"demo", "help", "nope"}), ErrorKind::InvalidSubcommand);
  EXPECT_EQ(error_of({"demo", "-h"}), ErrorKind::DisplayHelp);
  EXPECT_EQ(error_of({"demo", "--version"}), ErrorKind::DisplayVersion);
  EXPECT_EQ(parse({"-V"}).error().text, "torv 0.1.0\n");
  EXPECT_EQ(parse({"demo", "-h"}).error().exit_code(), 0);
  EXPECT_EQ(parse({"demo"}).error().exit_code(), 2);
  EXPECT_NE(parse({"help", "demo", "get"}).error().text.find("Usage: torv demo get [OPTIONS] <ID>"), std::string::npos);
}

// Global options are accepted at any level. --json and --output conflict only when given at the
// same level; split across levels, both are kept. A global option repeated at a deeper level
// overrides the earlier one rather than failing as UsedMultipleTimes.
TEST(Parser, GlobalOptionsAtEveryLevelAndTheirConflict) {
  auto p = parse({"demo", "get", "x", "--json", "--velt-id="});
  ASSERT_TRUE(p.has_value());
  EXPECT_TRUE(p->globals.json);
  EXPECT_EQ(p->globals.velt_id, std::optional<std::string>(""));
  EXPECT_EQ(error_of({"--json", "--output", "human", "demo", "get", "x"}), ErrorKind::ArgumentConflict);
  EXPECT_EQ(error_of({"demo", "get", "x", "--output", "ndjson", "--json"}), ErrorKind::ArgumentConflict);
  auto levels = parse({"--json", "demo", "get", "x", "--output", "ndjson", "--profile", "a"});
  ASSERT_TRUE(levels.has_value());
  EXPECT_TRUE(levels->globals.json);
  EXPECT_EQ(levels->globals.output, std::optional<OutputMode>(OutputMode::Ndjson));
  auto deeper = parse({"--profile", "a", "demo", "get", "x", "--profile", "b"});
  ASSERT_TRUE(deeper.has_value());
  EXPECT_EQ(deeper->globals.profile, "b");
}

// An environment variable fills an option only when the option is absent, and a variable set to
// empty counts as unset. An unset variable leaves the built-in default. An option given on the
// command line beats the environment. Help names the token's variable but never prints its value,
// while the API URL's value is shown.
TEST(Parser, EnvironmentFallbacks) {
  ScopedEnv token("TORV_TOKEN", "secret-value");
  ScopedEnv velt("TORV_VELT_ID", "");
  ScopedEnv config("TORV_CONFIG", nullptr);
  ScopedEnv api("TORV_API_URL", "http://127.0.0.1:9");
  auto p = parse({"demo", "get", "x"});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->globals.token, std::optional<std::string>("secret-value"));
  EXPECT_FALSE(p->globals.velt_id.has_value());  // set but empty counts as unset
  EXPECT_EQ(p->globals.config, "~/.config/torvane/config.json");
  EXPECT_EQ(p->globals.profile, "default");
  EXPECT_EQ(p->globals.api_url, "http://127.0.0.1:9");
  EXPECT_EQ(parse({"--token", "given", "demo", "get", "x"})->globals.token, std::optional<std::string>("given"));
  const std::string help = help_of({"--help"});
  EXPECT_EQ(help.find("secret-value"), std::string::npos);
  EXPECT_NE(help.find("[env: TORV_TOKEN]"), std::string::npos);
  EXPECT_NE(help.find("TORV_API_URL=http://127.0.0.1:9]"), std::string::npos);
}

// The root declares its commands in this fixed order. parse_cli accepts the global flags before
// the version command.
TEST(RootGrammar, DeclaresEveryCommandInOrder) {
  const CommandDecl root = build_root_command();
  std::vector<std::string> names;
  for (const auto& c : root.subcommands) names.emplace_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"auth", "jobs", "capture", "search", "ask", "topics", "projects",
                                             "assertions", "task-assertions", "tasks", "reminders", "contacts",
                                             "preferences", "briefs", "calendar", "source-links", "version"}));
  auto cli = parse_cli(std::vector<std::string>{"torv", "--no-color", "--quiet", "--verbose", "version"});
  ASSERT_TRUE(cli.has_value());
  EXPECT_TRUE(std::holds_alternative<Commands::Version>(cli->command.choice));
}

}  // namespace
