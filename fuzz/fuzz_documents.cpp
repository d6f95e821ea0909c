// Fuzz target: the input documents of `task-assertions bulk-review` (from a
// file and from standard input) and `calendar events upsert`. The bytes are
// the document; the commands run in-process with no token anywhere, so a
// document they accept ends in the not-authenticated error (exit 4) before
// any request, and one they refuse in its usage error (exit 2). The upsert
// payload is also shaped directly and checked against the document.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "cli/root.hpp"
#include "commands/calendar.hpp"
#include "commands/run.hpp"
#include "fuzz_check.hpp"
#include "json/json.hpp"
#include "runtime/text.hpp"

namespace {

using torv::Json;

constexpr std::string_view kSecretMarker = "tok-SECRET";
constexpr std::string_view kNotAuthenticated = "Not authenticated.";

struct Setup {
  std::filesystem::path dir;
  std::string document;  // the path the bytes are written to
  torv::Cli review_file;
  torv::Cli review_stdin;
  torv::Cli upsert;
};

torv::Cli parsed(std::vector<std::string> words) {
  auto cli = torv::parse_cli(words);
  FUZZ_CHECK(cli.has_value());
  return std::move(*cli);
}

const Setup& setup() {
  static const Setup value = [] {
    // No token from anywhere: the commands stop at the remote context.
    for (const char* name : {"TORV_TOKEN", "TORV_API_KEY", "AUTH0_ACCESS_TOKEN", "TORV_CONFIG", "TORV_VELT_ID"}) {
      ::unsetenv(name);
    }
    ::setenv("TORV_API_URL", "http://127.0.0.1:9", 1);  // never reached
    const std::filesystem::path base = torv::fuzz::scratch_base();
    Setup s;
    s.dir = base / ("torv-fuzz-documents-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s.dir);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(setup().dir, ignored);
    });
    s.document = (s.dir / "document.json").string();
    const std::string config = (s.dir / "missing-config.json").string();
    const std::vector<std::string> globals{"torv", "--json", "--config", config, "--velt-id", "v"};
    auto with = [&](std::vector<std::string> rest) {
      std::vector<std::string> words = globals;
      words.insert(words.end(), rest.begin(), rest.end());
      return parsed(std::move(words));
    };
    s.review_file = with({"task-assertions", "bulk-review", "--input", s.document, "--actor", "agent:fuzz"});
    s.review_stdin = with({"task-assertions", "bulk-review", "--stdin"});
    s.upsert = with({"calendar", "events", "upsert", "--file", s.document});
    return s;
  }();
  return value;
}

void put_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

bool starts_with_any(const std::string& text, std::initializer_list<std::string_view> prefixes) {
  for (const std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

void check_printable(const torv::CliError& error) {
  FUZZ_CHECK(torv::is_valid_utf8(error.message()));
  FUZZ_CHECK(error.message().find(kSecretMarker) == std::string::npos);
  const auto rendered = torv::fuzz::error_object(error, torv::OutputMode::Json);
  FUZZ_CHECK(rendered.ends_with('\n'));
}

// A run that reached the remote context (the document was taken) or stopped
// at the document with one of `refusals`.
void check_run(const torv::Cli& cli, bool accepted, std::initializer_list<std::string_view> refusals) {
  const auto result = torv::run(cli);
  FUZZ_CHECK(!result.has_value());
  const torv::CliError& error = result.error();
  check_printable(error);
  if (accepted) {
    FUZZ_CHECK(error.exit_code() == 4 && error.message().starts_with(kNotAuthenticated));
  } else {
    FUZZ_CHECK(error.exit_code() == 2 && starts_with_any(error.message(), refusals));
  }
}

void check_upsert_payload(const std::optional<Json>& document) {
  const std::string& path = setup().document;
  const auto payload = torv::read_upsert_payload(path);
  FUZZ_CHECK(payload.has_value() == document.has_value());
  if (!payload) {
    FUZZ_CHECK(payload.error().exit_code() == 2);
    FUZZ_CHECK(starts_with_any(payload.error().message(),
                               {"Failed to read " + path + ": ", "Invalid JSON in " + path + ": "}));
    check_printable(payload.error());
    return;
  }
  FUZZ_CHECK(payload->is_object() && payload->contains("events"));
  if (document->is_object() && document->contains("events")) FUZZ_CHECK(*payload == *document);
  else if (document->is_array()) FUZZ_CHECK(*payload == Json({{"events", *document}}));
  else FUZZ_CHECK(*payload == Json({{"events", Json::array({*document})}}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Setup& s = setup();
  const std::string_view bytes = torv::fuzz::as_text(data, size);
  put_file(s.document, bytes);

  // What the commands must make of the document, worked out independently.
  std::optional<Json> document;
  if (torv::is_valid_utf8(bytes)) document = torv::parse_json_limited(bytes);
  const bool reviewable =
      document && (document->is_array() || (document->is_object() && document->contains("operations")));

  check_run(s.review_file, reviewable,
            {"Invalid JSON for bulk review: ", "Failed to read " + s.document + ": ",
             "Bulk review input must be a JSON array or an object with an operations field."});

  const int fd = ::open(s.document.c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0 && ::dup2(fd, STDIN_FILENO) == STDIN_FILENO);
  ::close(fd);
  check_run(s.review_stdin, reviewable,
            {"Invalid JSON for bulk review: ", "Failed to read stdin: ",
             "Bulk review input must be a JSON array or an object with an operations field."});

  check_run(s.upsert, document.has_value(),
            {"Failed to read " + s.document + ": ", "Invalid JSON in " + s.document + ": "});
  check_upsert_payload(document);
  return 0;
}
