#include "output/version.hpp"

namespace torv {

Result<std::string> render_version(OutputMode mode) {
  switch (mode) {
    case OutputMode::Human: return std::string("torv 0.1.0\n");
    case OutputMode::Json: return std::string("{\"binary\":\"torv\",\"package\":\"torvkit\",\"version\":\"0.1.0\"}\n");
    case OutputMode::Ndjson:
      return std::string("{\"type\":\"version\",\"binary\":\"torv\",\"package\":\"torvkit\",\"version\":\"0.1.0\"}\n");
  }
  return std::string();
}

}  // namespace torv
