#pragma once
// Shared pieces of the fuzz targets: a check that stops the run with a
// message (the fuzzer then keeps the input that broke it), and a view of the
// input as text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "output/output.hpp"
#include "runtime/cli_error.hpp"

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

namespace torv::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The machine error object of `error` as main prints it.
inline std::string error_object(const CliError& error, OutputMode mode) {
  return collected_text([&](const TextSink& sink) { error.write_object(mode, sink); });
}

// Everything an output hands main's sink, as one text.
inline std::string output_text(const Output& output) {
  return collected_text([&](const TextSink& sink) { output.write(sink); });
}

// Where a target keeps its scratch files: $TORV_FUZZ_TMP (run.sh makes one
// and removes it, since libFuzzer ends without running exit handlers), else
// a memory file system when there is one, so that fsync costs nothing.
inline std::filesystem::path scratch_base() {
  if (const char* dir = std::getenv("TORV_FUZZ_TMP"); dir != nullptr && *dir != '\0') return dir;
  if (std::filesystem::exists("/dev/shm")) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace torv::fuzz
