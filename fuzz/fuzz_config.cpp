// Fuzz target: the configuration file. Any bytes go through the loader; a
// file it accepts is written back with ConfigFile::write (the text of
// ConfigFile::to_text, mode 0600) and loaded again, which must give the same
// value, written as the same text. A refused file gives the read or invalid
// message with exit status 2, and never quotes a stored secret back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "fuzz_check.hpp"
#include "runtime/config.hpp"
#include "runtime/config_store.hpp"
#include "runtime/text.hpp"

namespace {

// The seeds store secrets that start with this text; no error may show it.
constexpr std::string_view kSecretMarker = "tok-SECRET";

// A scratch directory of this process.
const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path base = torv::fuzz::scratch_base();
    std::filesystem::path made = base / ("torv-fuzz-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(work_dir(), ignored);
    });
    return made;
  }();
  return dir;
}

void put_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void check_refusal(const torv::CliError& error, const std::string& path) {
  FUZZ_CHECK(error.exit_code() == 2);
  FUZZ_CHECK(!error.status() && !error.details());
  const std::string& message = error.message();
  FUZZ_CHECK(message.starts_with("Invalid Torvane config at " + path + ": ") ||
             message.starts_with("Failed to read Torvane config at " + path + ": "));
  FUZZ_CHECK(message.find(kSecretMarker) == std::string::npos);
  FUZZ_CHECK(torv::is_valid_utf8(message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path input = work_dir() / "input.json";
  const std::filesystem::path rewritten = work_dir() / "sub" / "config.json";
  put_file(input, torv::fuzz::as_text(data, size));

  auto loaded = torv::ConfigFile::load(input.string());
  if (!loaded) {
    check_refusal(loaded.error(), input.string());
    return 0;
  }

  const auto text = loaded->to_text();
  FUZZ_CHECK(text.has_value());
  FUZZ_CHECK(text->starts_with('{') && text->ends_with('}'));

  FUZZ_CHECK(torv::change_config_file(rewritten.string(), [&]() -> torv::Result<std::optional<std::string>> {
               return *text;
             }).has_value());
  FUZZ_CHECK(file_text(rewritten) == *text);
  struct stat info{};
  FUZZ_CHECK(::stat(rewritten.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600);

  auto again = torv::ConfigFile::load(rewritten.string());
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->version == loaded->version);
  FUZZ_CHECK(again->active_profile == loaded->active_profile);
  FUZZ_CHECK(again->profiles.size() == loaded->profiles.size());
  FUZZ_CHECK(again->extra == loaded->extra);
  const auto again_text = again->to_text();
  FUZZ_CHECK(again_text.has_value() && *again_text == *text);

  // The profile choice works on whatever names the file holds.
  for (const std::string& flag : {std::string("default"), loaded->active_profile}) {
    const std::string name = torv::selected_profile_name(flag, *loaded);
    const torv::ProfileConfig* profile = torv::find_profile(*loaded, name);
    FUZZ_CHECK((profile != nullptr) == loaded->profiles.contains(name));
  }
  return 0;
}
