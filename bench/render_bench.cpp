// Renders a reply of about 5 MB in json, ndjson and human mode and prints
// the time each takes and the peak memory it adds on top of the parsed reply.
// Exits 1 when a mode takes 2 s or longer. Run by bench/render.sh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "json/json.hpp"
#include "large_reply.hpp"
#include "output/render.hpp"

namespace {

constexpr double kBoundSeconds = 2.0;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when unreadable.
long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1);
  }
  return 0;
}

// Makes VmHWM start again from the current resident size.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

int main() {
  using namespace torv;
  const std::string text = test_data::large_reply_text();
  const long before_parse_kb = status_kb("VmRSS");
  const Json big = Json::parse(text);
  std::printf("reply: %zu bytes of text, parsed value about %ld kB\n", text.size(),
              status_kb("VmRSS") - before_parse_kb);
  const std::pair<OutputMode, const char*> modes[] = {
      {OutputMode::Json, "json"}, {OutputMode::Ndjson, "ndjson"}, {OutputMode::Human, "human"}};
  int status = 0;
  for (const auto& [mode, name] : modes) {
    reset_peak_rss();
    const long rss_kb = status_kb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const auto out = render_assistant_value(mode, "tasks.list", "Tasks", big);
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!out) {
      std::printf("render %s: failed\n", name);
      status = 1;
      continue;
    }
    std::printf("render %s: %.3f s, %zu bytes written, peak memory +%ld kB\n", name, elapsed, out->size(),
                status_kb("VmHWM") - rss_kb);
    if (elapsed >= kBoundSeconds) {
      std::printf("render %s: slower than %.0f s\n", name, kBoundSeconds);
      status = 1;
    }
  }
  return status;
}
