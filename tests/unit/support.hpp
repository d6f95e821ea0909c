#pragma once
// Test support: environment variables set for one test, temporary
// directories, the local fake service run as a child process, and replies
// parsed from text and written back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "json/reply.hpp"
#include "json/writer.hpp"
#include "output/output.hpp"
#include "runtime/cli_error.hpp"
#include "runtime/output_mode.hpp"

extern char** environ;

namespace torv::test {

// How long a wait on the fake service (its start, its log) may last before
// the test calls it hung: a guard against hangs, not a verdict on speed, far
// beyond what it takes on a loaded machine and inside the CTest time-out.
inline constexpr int kHangGuardMs = 300'000;

// Sets or removes variables; the old values come back when it goes.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }

 private:
  void remember(const std::string& name) {
    if (saved_.count(name) != 0) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// Every variable that changes where or how the HTTP client connects.
inline void clear_network_env(ScopedEnv& env) {
  for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy",
                           "NO_PROXY", "no_proxy", "REQUEST_METHOD", "SSL_CERT_FILE", "SSL_CERT_DIR"}) {
    env.unset(name);
  }
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torv-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
    std::ofstream(file(name), std::ios::binary) << text;
  }

 private:
  std::string path_;
};

// The fake service (tests/fake_service/fake_service.py) as a child process.
class FakeService {
 public:
  static std::unique_ptr<FakeService> start(const std::vector<std::string>& extra_args = {}) {
    auto service = std::unique_ptr<FakeService>(new FakeService());
    if (!service->launch(extra_args)) return nullptr;
    return service;
  }
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;
  ~FakeService() {
    if (stdin_fd_ >= 0) ::close(stdin_fd_);  // end of input stops the service
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  std::string url;
  int port = 0;
  std::string ca_file;
  std::string ca_dir;

  void set_script(const Json& rules) const {
    const std::string temporary = dir_.file("script.json.new");
    std::ofstream(temporary, std::ios::binary) << rules.dump();
    std::filesystem::rename(temporary, dir_.file("script.json"));
  }

  // The request log, one JSON object per request, in arrival order.
  std::vector<Json> requests() const {
    wait_for_log();
    std::vector<Json> entries;
    std::ifstream log(log_);
    for (std::string line; std::getline(log, line);) {
      if (!line.empty()) entries.push_back(Json::parse(line));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Json& a, const Json& b) { return a["seq"].get<long>() < b["seq"].get<long>(); });
    return entries;
  }

  void clear_requests() const {
    wait_for_log();
    std::ofstream(log_, std::ios::trunc);
  }

 private:
  FakeService() = default;

  bool launch(const std::vector<std::string>& extra_args) {
    int to_child[2];
    int from_child[2];
    if (dir_.path().empty() || ::pipe2(to_child, O_CLOEXEC) != 0) return false;
    if (::pipe2(from_child, O_CLOEXEC) != 0) return false;
    std::vector<std::string> args = {"python3",     TORV_SOURCE_DIR "/tests/fake_service/fake_service.py",
                                     "--state-dir", dir_.file("state"),
                                     "--script",    dir_.file("script.json")};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, dir_.file("stderr.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    const int spawned = ::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_fd_ = to_child[1];
    if (spawned != 0) {
      pid_ = 0;
      ::close(from_child[0]);
      return false;
    }
    const std::string line = read_line(from_child[0]);
    ::close(from_child[0]);
    auto startup = Json::parse(line, nullptr, false);
    if (!startup.is_object()) return false;
    url = startup["url"].get<std::string>();
    port = startup["port"].get<int>();
    if (startup["ca_file"].is_string()) ca_file = startup["ca_file"].get<std::string>();
    if (startup["ca_dir"].is_string()) ca_dir = startup["ca_dir"].get<std::string>();
    log_ = startup["log"].get<std::string>();
    return true;
  }

  // The service logs a request just after answering it and marks it in
  // pending/ until then; this waits for that work, which follows the client's
  // answer, so no verdict rests on how long it takes.
  void wait_for_log() const {
    const auto pending = std::filesystem::path(log_).parent_path() / "pending";
    std::error_code ignored;
    for (int waited_ms = 0; waited_ms < kHangGuardMs; waited_ms += 10) {
      if (!std::filesystem::is_directory(pending, ignored) || std::filesystem::is_empty(pending, ignored)) return;
      ::usleep(10000);
    }
  }

  static std::string read_line(int fd) {
    std::string line;
    char c = 0;
    pollfd watch{fd, POLLIN, 0};
    while (::poll(&watch, 1, kHangGuardMs) == 1 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  TempDir dir_;
  pid_t pid_ = 0;
  int stdin_fd_ = -1;
  std::string log_;
};

// Header names of a logged request, in wire order.
inline std::vector<std::string> header_names(const Json& request) {
  std::vector<std::string> names;
  for (const auto& header : request["headers"]) names.push_back(header[0].get<std::string>());
  return names;
}

// The value of a logged header, or none.
inline std::optional<std::string> header_value(const Json& request, const std::string& name) {
  for (const auto& header : request["headers"]) {
    if (header[0].get<std::string>() == name) return header[1].get<std::string>();
  }
  return std::nullopt;
}

// The logged body bytes, inline or, for a large body, from its own file.
inline std::string body_bytes(const Json& request) {
  if (request.contains("body_file")) {
    std::ifstream file(request["body_file"].get<std::string>(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : request["body_b64"].get<std::string>()) {
    const auto index = kAlphabet.find(c);
    if (index == std::string_view::npos) continue;  // padding
    buffer = (buffer << 6) | static_cast<unsigned>(index);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

// A reply parsed from `text`; a text that is not JSON fails the test.
inline SharedReply parsed(std::string_view text) {
  auto reply = Reply::parse(std::string(text));
  if (!reply) throw std::invalid_argument("not a reply: " + std::string(text));
  return std::make_shared<const Reply>(std::move(*reply));
}

// What `write` writes: plain JSON, or by the ndjson rule with `label`.
inline std::string written(const std::function<void(JsonWriter&)>& write) {
  std::string text;
  BlockWriter out([&text](std::string_view block) {
    text.append(block);
    return true;
  });
  JsonWriter writer(out);
  write(writer);
  out.finish();
  return text;
}
inline std::string written_ndjson(std::string_view label, const std::function<void(JsonWriter&)>& write,
                                  NdjsonOrder order = NdjsonOrder::Sorted) {
  std::string text;
  BlockWriter out([&text](std::string_view block) {
    text.append(block);
    return true;
  });
  JsonWriter writer(out, label, order);
  write(writer);
  out.finish();
  return text;
}

// The machine error object of `error` as main prints it.
inline std::string error_object(const CliError& error, OutputMode mode) {
  return collected_text([&](const TextSink& sink) { error.write_object(mode, sink); });
}

// Everything an output hands main's sink, as one text.
inline std::string output_text(const Output& output) {
  return collected_text([&](const TextSink& sink) { output.write(sink); });
}

// A reply value written compact, or by the ndjson rule (no line end).
inline std::string compact(ReplyValue value) {
  return written([value](JsonWriter& w) { w.value(value); });
}
inline std::string ndjson(std::string_view label, ReplyValue value) {
  return written_ndjson(label, [value](JsonWriter& w) { w.value(value); });
}

}  // namespace torv::test
