#pragma once
// A service reply of about 5 MB (a task list whose titles are not ASCII), for
// the renderer's unit test.
#include <string>

namespace torv::test_data {

inline std::string large_reply_text() {
  std::string text = R"({"data":{"tasks":[)";
  for (int i = 0; text.size() < 5'000'000; ++i) {
    if (i > 0) text += ',';
    text += R"({"id":"task-)" + std::to_string(i) +
            R"(","title":"A task with a title of moderate length )"
            "\xC3\xA9"
            R"(","status":"open","score":)" +
            std::to_string(i) + R"(.5,"tags":["a","b"],"n":)" + std::to_string(i) + "}";
  }
  text += "]}}";
  return text;
}

}  // namespace torv::test_data
