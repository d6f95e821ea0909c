/*
 * Checks how config files are read, written and chosen. ConfigFile::load turns JSON text into
 * nested ConfigFile, ProfileConfig and AuthConfig records, and keeps unknown keys. to_text renders
 * those records back into text, and change_config_file stores that text on disk. Each
 * ConfigFileTest gets its own temporary directory. The tests compare exact output text, error
 * prefixes and exit codes, check file mode 0600 and symbolic-link handling, and count directory
 * entries to show that no temporary file is left behind. Free tests cover expand_tilde under a
 * controlled HOME (HomeGuard), plus selected_profile_name and find_profile.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/config.hpp"
#include "runtime/config_store.hpp"

using namespace torv;
namespace fs = std::filesystem;

namespace {

// Writes `config` to `path` as the auth commands do: under the config's lock.
Result<void> write_config(const ConfigFile& config, const std::string& path) {
  // The lambda runs only when change_config_file calls it, so an error from to_text becomes this
  // call's error.
  return change_config_file(path, [&]() -> Result<std::optional<std::string>> { return config.to_text(); });
}

// A fresh directory for each test, removed afterwards (permissions restored
// first so that a test that made it read-only cannot keep it alive).
class ConfigFileTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the trailing X's inside the buffer, which is why the mutable pattern.data()
  // is passed and only then copied into dir_. The ASSERT stops the test if no directory could be
  // made.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "torv-config-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Every call here uses an error_code overload, so a failed step is skipped rather than throwing
  // out of TearDown.
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
      if (entry.is_directory(ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  // The name may hold subdirectories, as in "a/b/config.json". The default is the single file most
  // tests load and write.
  std::string path(const std::string& name = "config.json") const { return (dir_ / name).string(); }

  // Binary mode writes the bytes unchanged, including bytes that are not valid UTF-8. Opening the
  // stream truncates any earlier contents.
  static void put(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }
  // Reads the whole file byte for byte. A file that cannot be opened gives an empty string.
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The mask 07777 drops the file-type bits, so the result compares directly with 0600. EXPECT is
  // used because ASSERT cannot return from a non-void function.
  static unsigned mode_of(const std::string& file) {
    struct stat info{};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
  // Counts only the direct entries of the directory, not recursively. A count equal to the
  // expected files shows that no temporary file remains.
  std::size_t entries_in(const fs::path& directory) const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
  }

  // Always overwrites the same config.json, so looping tests reuse one file from case to case.
  Result<ConfigFile> load_text(const std::string& text) {
    put(path(), text);
    return ConfigFile::load(path());
  }

  fs::path dir_;
};

// Sets (or unsets, with none) HOME for the life of the guard.
class HomeGuard {
 public:
  // HOME is saved only if it is set. An empty optional unsets HOME, while an empty string sets it
  // to "", and UnsetOrEmptyHome tests these as separate cases.
  explicit HomeGuard(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("HOME")) saved_ = old;
    if (value) ::setenv("HOME", value->c_str(), 1);
    else ::unsetenv("HOME");
  }
  // Puts back the saved value, or unsets HOME if it was unset when the guard was made.
  ~HomeGuard() {
    if (saved_) ::setenv("HOME", saved_->c_str(), 1);
    else ::unsetenv("HOME");
  }

 private:
  // Holds no value when HOME was unset before the guard.
  std::optional<std::string> saved_;
};

}  // namespace

// A missing file gives the plain record (version 0, empty active profile), not the defaults that
// "{}" receives in the next test.
TEST_F(ConfigFileTest, MissingFileIsThePlainEmptyRecordAndIsNotCreated) {
  auto config = ConfigFile::load(path());
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->version, 0);
  EXPECT_EQ(config->active_profile, "");
  EXPECT_TRUE(config->profiles.empty());
  EXPECT_TRUE(config->extra.empty());
  EXPECT_FALSE(fs::exists(path()));
}

// Output uses a two-space indent, writes profiles as {} when there are none, and has no trailing
// newline.
TEST_F(ConfigFileTest, EmptyObjectTakesDefaultsAndWritesTheThreeKnownKeys) {
  auto config = load_text("{}");
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->version, 1);
  EXPECT_EQ(config->active_profile, "default");
  ASSERT_TRUE(write_config(*config, path()).has_value());
  EXPECT_EQ(contents(path()), "{\n  \"version\": 1,\n  \"active_profile\": \"default\",\n  \"profiles\": {}\n}");
}

// Unset optional fields are left out rather than written as null. Unknown top-level keys from
// extra follow the three known keys.
TEST_F(ConfigFileTest, WritesTheDocumentedExampleExactly) {
  ConfigFile config;
  config.version = 1;
  config.active_profile = "default";
  ProfileConfig profile;
  profile.velt_id = "v1";
  profile.auth = AuthConfig{};
  profile.auth->token_type = "Bearer";
  config.profiles["default"] = profile;
  config.extra["theme"] = "dark";
  ASSERT_TRUE(write_config(config, path()).has_value());
  EXPECT_EQ(contents(path()),
            "{\n"
            "  \"version\": 1,\n"
            "  \"active_profile\": \"default\",\n"
            "  \"profiles\": {\n"
            "    \"default\": {\n"
            "      \"velt_id\": \"v1\",\n"
            "      \"auth\": {\n"
            "        \"token_type\": \"Bearer\"\n"
            "      }\n"
            "    }\n"
            "  },\n"
            "  \"theme\": \"dark\"\n"
            "}");
}

TEST_F(ConfigFileTest, UnknownKeysSurviveAtEveryLevelAfterTheKnownOnes) {
  // Every unknown key sorts before the known keys of its object; nested
  // objects inside kept values come back with their keys sorted.
  auto config = load_text(R"({
    "profiles": {"work": {
      "auth_settings": {"audience": "aud", "aa": [1, {"y": 2, "x": 1}], "domain": "d.example"},
      "auth": {"expires_at": -5, "a": null, "access_token": "tok"},
      "aaa": true, "api_url": null, "velt_id": "velt"},
      "home": {}},
    "active_profile": "work", "version": 3,
    "aardvark": {"b": 1.5, "a": "x"}})");
  ASSERT_TRUE(config.has_value()) << config.error().message();
  EXPECT_EQ(config->version, 3);
  // A null known field loads as an unset optional and disappears on writing, whereas the null
  // under the unknown key "a" is kept.
  EXPECT_FALSE(config->profiles.at("work").api_url.has_value());
  EXPECT_EQ(config->profiles.at("work").auth->expires_at, -5);
  ASSERT_TRUE(write_config(*config, path()).has_value());
  // Known keys keep the record's own order (access_token before expires_at, domain before
  // audience), whatever order the input used. Profiles come out sorted by name, so "home" precedes
  // "work".
  EXPECT_EQ(contents(path()), R"({
  "version": 3,
  "active_profile": "work",
  "profiles": {
    "home": {},
    "work": {
      "velt_id": "velt",
      "auth": {
        "access_token": "tok",
        "expires_at": -5,
        "a": null
      },
      "auth_settings": {
        "domain": "d.example",
        "audience": "aud",
        "aa": [
          1,
          {
            "x": 1,
            "y": 2
          }
        ]
      },
      "aaa": true
    }
  },
  "aardvark": {
    "a": "x",
    "b": 1.5
  }
})");
  // Rendering the reloaded file gives the same text, so written output reads back to the same
  // records.
  auto again = ConfigFile::load(path());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again->to_text(), *config->to_text());
}

// Sets 255 as the top of u8 for version, and both ends of int64 for expires_at.
TEST_F(ConfigFileTest, AcceptsBoundaryValuesAndNullOptionals) {
  auto config = load_text(R"({"version": 255, "profiles": {
      "a": {"auth": {"expires_at": 9223372036854775807}, "auth_settings": null},
      "b": {"auth": {"expires_at": -9223372036854775808, "token_type": null}},
      "c": {"velt_id": "first"}, "c": {"api_url": "second"}},
    "x": 1, "x": 2})");
  ASSERT_TRUE(config.has_value()) << config.error().message();
  EXPECT_EQ(config->version, 255);
  const auto& profiles = config->profiles;
  EXPECT_EQ(profiles.at("a").auth->expires_at, INT64_MAX);
  EXPECT_FALSE(profiles.at("a").auth_settings.has_value());
  EXPECT_EQ(profiles.at("b").auth->expires_at, INT64_MIN);
  EXPECT_FALSE(profiles.at("b").auth->token_type.has_value());
  // A repeated profile name or unknown key keeps the last value.
  EXPECT_FALSE(profiles.at("c").velt_id.has_value());
  EXPECT_EQ(profiles.at("c").api_url, "second");
  EXPECT_EQ(config->extra.at("x"), 2);
  // An explicit 0 is also accepted, at the low end of version's range.
  EXPECT_EQ(load_text(R"({"version": 0})")->version, 0);
}

TEST_F(ConfigFileTest, RefusesTextThatDoesNotFitTheRecords) {
  struct Case {
    const char* what;
    std::string text;
    const char* names;  // part of the error text
  };
  const Case cases[] = {
      {"version too large", R"({"version": 256})", "u8"},
      {"negative version", R"({"version": -1})", "u8"},
      {"version as text", R"({"version": "1"})", "u8"},
      {"version as float", R"({"version": 1.0})", "u8"},
      {"null version", R"({"version": null})", "u8"},
      {"null active profile", R"({"active_profile": null})", "string"},
      {"active profile number", R"({"active_profile": 7})", "string"},
      {"null profiles", R"({"profiles": null})", "map"},
      {"profiles array", R"({"profiles": []})", "map"},
      {"fractional expiry", R"({"profiles": {"p": {"auth": {"expires_at": 1.5}}}})", "i64"},
      {"exponent expiry", R"({"profiles": {"p": {"auth": {"expires_at": 1e3}}}})", "i64"},
      {"expiry past i64", R"({"profiles": {"p": {"auth": {"expires_at": 9223372036854775808}}}})", "i64"},
      {"api url number", R"({"profiles": {"p": {"api_url": 1}}})", "string"},
      {"token as object", R"({"profiles": {"p": {"auth": {"access_token": {}}}}})", "string"},
      {"top-level array", "[]", "struct ConfigFile"},
      {"top-level string", "\"x\"", "struct ConfigFile"},
      {"profile array", R"({"profiles": {"p": []}})", "struct ProfileConfig"},
      {"null profile", R"({"profiles": {"p": null}})", "struct ProfileConfig"},
      {"auth text", R"({"profiles": {"p": {"auth": "x"}}})", "struct AuthConfig"},
      {"auth settings number", R"({"profiles": {"p": {"auth_settings": 1}}})", "struct AuthSettings"},
      {"repeated version", "{\"version\": 1,\n \"version\": 1}", "duplicate field `version`"},
      {"repeated null api url", R"({"profiles": {"p": {"api_url": null, "api_url": "u"}}})",
       "duplicate field `api_url`"},
      {"repeated token", R"({"profiles": {"p": {"auth": {"access_token": "a", "access_token": "b"}}}})",
       "duplicate field `access_token`"},
      {"empty file", "", "line 1"},
      {"only white space", " \n ", "line 2"},
      {"second value", "{} {}", "line 1"},
      {"trailing text", "{}x", "line 1"},
      {"trailing comma", R"({"version": 1,})", "line 1"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "line 1"},
      {"comment", "{} // no", "line 1"},
      {"deep nesting", "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "line 1"},
      {"deep top level", std::string(100000, '['), "line 1"},
  };
  // Every refusal must share one prefix with the path, give a column, use exit code 2, and carry
  // no status or details.
  for (const auto& c : cases) {
    auto config = load_text(c.text);
    ASSERT_FALSE(config.has_value()) << c.what;
    const std::string& message = config.error().message();
    EXPECT_TRUE(message.starts_with("Invalid Torvane config at " + path() + ": ")) << c.what << ": " << message;
    EXPECT_NE(message.find(c.names), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(message.find("column"), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(config.error().exit_code(), 2) << c.what;
    EXPECT_FALSE(config.error().status().has_value());
    EXPECT_EQ(config.error().details(), nullptr);
  }
}

// Error text must never echo a stored value: here an invalid escape inside a token, and below a
// value of the wrong type.
TEST_F(ConfigFileTest, ParserErrorsDoNotQuoteTheFile) {
  auto config = load_text(R"({"profiles": {"p": {"auth": {"access_token": "s3cret\q"}}}})");
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().message().find("s3cret"), std::string::npos) << config.error().message();
  config = load_text(R"({"version": "s3cret"})");
  EXPECT_EQ(config.error().message().find("s3cret"), std::string::npos) << config.error().message();
  // A stored text that holds the parser's own "; expected " wording.
  config = load_text(std::string(R"({"active_profile": "x'; expected s3cret)") + '\0' + "\"}");
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().message().find("s3cret"), std::string::npos) << config.error().message();
  // The comma after 1 is missing, so the next token is a string that holds fake "expected" text.
  config = load_text(R"({"version": 1 "s3cret'; expected end of input"})");
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().message().find("s3cret"), std::string::npos) << config.error().message();
}

// Failures to read use a "Failed to read" prefix, unlike the "Invalid" prefix for bad content, and
// still exit with code 2.
TEST_F(ConfigFileTest, ReadFailuresOtherThanMissing) {
  auto as_directory = ConfigFile::load(dir_.string());
  ASSERT_FALSE(as_directory.has_value());
  EXPECT_EQ(as_directory.error().message(), "Failed to read Torvane config at " + dir_.string() + ": Is a directory");
  EXPECT_EQ(as_directory.error().exit_code(), 2);

  // Bytes that are not valid UTF-8 in the file count as a read failure, not as a parse error.
  auto invalid_utf8 = load_text("{\"x\": \"\xFF\"}");
  ASSERT_FALSE(invalid_utf8.has_value());
  EXPECT_TRUE(invalid_utf8.error().message().starts_with("Failed to read Torvane config at " + path() + ": "));

  // The path is shown with invalid bytes replaced.
  const std::string odd = path("bad\xFFname");
  fs::create_directory(odd);
  auto odd_error = ConfigFile::load(odd);
  ASSERT_FALSE(odd_error.has_value());
  EXPECT_NE(odd_error.error().message().find("bad\xEF\xBF\xBDname"), std::string::npos);
}

// The file stays removable afterwards, because unlinking depends on the directory's permissions,
// which are left writable here.
TEST_F(ConfigFileTest, UnreadableFileIsAReadError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  put(path(), "{}");
  ::chmod(path().c_str(), 0);
  auto config = ConfigFile::load(path());
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().message(), "Failed to read Torvane config at " + path() + ": Permission denied");
}

// The old text is longer than the new, so any leftover tail would show if the file were rewritten
// in place. Mode 0644 must become 0600.
TEST_F(ConfigFileTest, WriteReplacesAnOldFileWithMode0600) {
  put(path(), "old text that is longer than the new one............................................");
  ::chmod(path().c_str(), 0644);
  ConfigFile config;
  ASSERT_TRUE(write_config(config, path()).has_value());
  EXPECT_EQ(mode_of(path()), 0600u);
  // A default-constructed record writes version 0 and an empty active profile.
  EXPECT_EQ(contents(path()), "{\n  \"version\": 0,\n  \"active_profile\": \"\",\n  \"profiles\": {}\n}");
  EXPECT_EQ(entries_in(dir_), 1u);  // no temporary file left behind
}

TEST_F(ConfigFileTest, WriteCreatesMissingDirectories) {
  const std::string nested = path("a/b/config.json");
  ConfigFile config;
  ASSERT_TRUE(write_config(config, nested).has_value());
  EXPECT_TRUE(fs::is_regular_file(nested));
  EXPECT_EQ(mode_of(nested), 0600u);
  // The file ends at the closing brace, with no trailing newline.
  EXPECT_EQ(contents(nested).back(), '}');
}

TEST_F(ConfigFileTest, WriteGoesThroughSymbolicLinksToTheirFinalTarget) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name in the directory, what it points to
    bool target_exists;
  };
  const fs::path target = dir_ / "dotfiles" / "torv.json";
  const std::vector<Case> cases = {
      {"absolute", {{"config.json", target.string()}}, true},
      {"relative", {{"config.json", "dotfiles/torv.json"}}, true},
      {"chain", {{"config.json", "middle"}, {"middle", "dotfiles/../dotfiles/torv.json"}}, true},
      {"dangling", {{"config.json", "dotfiles/torv.json"}}, false},
      {"dangling into a missing directory", {{"config.json", "dotfiles/torv.json"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's target directory and links. fs::remove returns false rather than
    // failing when a link is absent.
    fs::remove_all(dir_ / "dotfiles");
    for (const auto& [link, _] : c.links) fs::remove(dir_ / link);
    // "dangling" gets the directory but no file. The last case gets neither, so the write must
    // create dotfiles itself.
    if (c.target_exists || std::string(c.name) == "dangling") fs::create_directories(target.parent_path());
    if (c.target_exists) put(target, "{}");
    // Relative link targets resolve against dir_. In "chain", "middle" leads through dotfiles/..
    // back to the same target.
    for (const auto& [link, points_to] : c.links) fs::create_symlink(points_to, dir_ / link);

    ConfigFile config;
    config.profiles["default"].velt_id = "v";
    ASSERT_TRUE(write_config(config, path()).has_value());
    // The links themselves must still point where they did: only the final target is replaced.
    for (const auto& [link, points_to] : c.links) EXPECT_EQ(fs::read_symlink(dir_ / link), points_to);
    EXPECT_EQ(contents(target.string()), *config.to_text());
    EXPECT_EQ(mode_of(target.string()), 0600u);
    EXPECT_EQ(entries_in(target.parent_path()), 1u);  // no temporary file left beside the target
  }
}

TEST_F(ConfigFileTest, WriteThroughALinkLoopFailsAndChangesNothing) {
  fs::create_symlink("loop-b", path("loop-a"));
  fs::create_symlink("loop-a", path("loop-b"));
  auto written = write_config(ConfigFile{}, path("loop-a"));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message(),
            "Failed to write Torvane config at " + path("loop-a") + ": Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(path("loop-a")));
  // Only the two links exist, so nothing was created beside them.
  EXPECT_EQ(entries_in(dir_), 2u);
}

TEST_F(ConfigFileTest, WriteFailuresAreReportedAndLeaveNothingBehind) {
  // A directory where the file should be: the rename fails, the temporary
  // file is removed.
  fs::create_directory(path("taken"));
  auto over_directory = write_config(ConfigFile{}, path("taken"));
  ASSERT_FALSE(over_directory.has_value());
  EXPECT_TRUE(
      over_directory.error().message().starts_with("Failed to write Torvane config at " + path("taken") + ": "));
  EXPECT_EQ(over_directory.error().exit_code(), 2);
  // Only the directory "taken" remains.
  EXPECT_EQ(entries_in(dir_), 1u);

  // A regular file where a directory should be.
  put(path("plain"), "x");
  auto under_file = write_config(ConfigFile{}, path("plain/sub/config.json"));
  ASSERT_FALSE(under_file.has_value());
  EXPECT_TRUE(
      under_file.error().message().starts_with("Failed to create Torvane config directory " + path("plain/sub") + ": "))
      << under_file.error().message();
  // The blocking file keeps its contents.
  EXPECT_EQ(contents(path("plain")), "x");

  // A link that dangles, or names a file, where a directory should be.
  fs::create_symlink("nowhere", path("dangling"));
  fs::create_symlink("plain", path("to-file"));
  for (const char* directory : {"dangling", "to-file"}) {
    auto through_link = write_config(ConfigFile{}, path(directory) + "/config.json");
    ASSERT_FALSE(through_link.has_value()) << directory;
    EXPECT_EQ(through_link.error().message(),
              "Failed to create Torvane config directory " + path(directory) + ": Not a directory");
  }
  // taken, plain, dangling and to-file: no directory or file was made through either link.
  EXPECT_EQ(entries_in(dir_), 4u);

  // A link to a directory will do.
  fs::create_directory(path("real"));
  fs::create_symlink("real", path("to-directory"));
  // A link that names a real directory is followed, and the file lands inside "real".
  ASSERT_TRUE(write_config(ConfigFile{}, path("to-directory/config.json")).has_value());
  EXPECT_TRUE(fs::is_regular_file(path("real/config.json")));
}

TEST_F(ConfigFileTest, ReadOnlyDirectoryKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  put(path(), "{}");
  ::chmod(dir_.c_str(), 0555);
  // Permissions are put back straight after the write, before any ASSERT can end the test early.
  auto written = write_config(ConfigFile{}, path());
  ::chmod(dir_.c_str(), 0755);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message(), "Failed to write Torvane config at " + path() + ": Permission denied");
  // The old file is untouched, and since a temporary file cannot be made in the directory, nothing
  // else appears.
  EXPECT_EQ(contents(path()), "{}");
  EXPECT_EQ(entries_in(dir_), 1u);
}

// A byte that is not valid UTF-8 in a stored value fails in to_text, before anything is written.
TEST_F(ConfigFileTest, UnwritableValueIsASerialisationErrorAndTouchesNothing) {
  ConfigFile config;
  config.profiles["p"].api_url = "bad \xFF byte";
  const std::string target = path("new/config.json");
  auto written = write_config(config, target);
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error().display_text().starts_with("failed to serialize CLI output: "))
      << written.error().display_text();
  // Exit code 1 separates this failure from the read and write failures, which use 2.
  EXPECT_EQ(written.error().exit_code(), 1);
  EXPECT_FALSE(fs::exists(target));
}

TEST(ExpandTilde, ReplacesALeadingTildeWithHome) {
  HomeGuard home("/home/u");
  struct Case {
    std::string in, out;
  };
  // Only a lone "~" or a leading "~/" is replaced; "~bob" and a "~" later in the path stay as they
  // are. For "~//etc/x" the part after "~/" is "/etc/x", an absolute path, so HOME is dropped and
  // the result is "/etc/x".
  const Case cases[] = {
      {"~", "/home/u"},       {"~/a/b.json", "/home/u/a/b.json"},
      {"~/", "/home/u/"},     {"~//etc/x", "/etc/x"},
      {"~bob/x", "~bob/x"},   {"./~/x", "./~/x"},
      {"a/b", "a/b"},         {"", ""},
      {"~\xFF/x", "~\xFF/x"}, {"~/caf\xFF.json", "/home/u/caf\xFF.json"},  // the rest keeps its own bytes
  };
  for (const auto& c : cases) EXPECT_EQ(expand_tilde(c.in), c.out) << c.in;
}

// With HOME unset the input comes back unchanged. An empty HOME strips "~/", which leaves a
// relative path.
TEST(ExpandTilde, UnsetOrEmptyHome) {
  {
    HomeGuard home(std::nullopt);
    EXPECT_EQ(expand_tilde("~/x"), "~/x");
    EXPECT_EQ(expand_tilde("~"), "~");
  }
  {
    HomeGuard home("");
    EXPECT_EQ(expand_tilde("~/x"), "x");
    EXPECT_EQ(expand_tilde("~"), "");
  }
  {
    // A trailing slash in HOME does not produce a doubled slash.
    HomeGuard home("/root/");
    EXPECT_EQ(expand_tilde("~/x"), "/root/x");
  }
}

// Only the exact flag "default" gives way, and only to a non-empty active profile. "Default" and
// an empty flag are returned as given.
TEST(ProfileChoice, DefaultGivesWayToANonEmptyActiveProfile) {
  struct Case {
    std::string flag, active, chosen;
  };
  const Case cases[] = {
      {"default", "work", "work"},    {"home", "work", "home"}, {"default", "", "default"},
      {"Default", "work", "Default"}, {"", "work", ""},
  };
  for (const auto& c : cases) {
    ConfigFile config;
    config.active_profile = c.active;
    EXPECT_EQ(selected_profile_name(c.flag, config), c.chosen) << c.flag << "/" << c.active;
  }
}

// Lookup is case-sensitive and returns null for any name that is not stored.
TEST(ProfileChoice, LooksUpByExactName) {
  ConfigFile config;
  config.profiles["work"].velt_id = "v";
  ASSERT_NE(find_profile(config, "work"), nullptr);
  EXPECT_EQ(find_profile(config, "work")->velt_id, "v");
  EXPECT_EQ(find_profile(config, "Work"), nullptr);
  EXPECT_EQ(find_profile(config, "missing"), nullptr);
}
