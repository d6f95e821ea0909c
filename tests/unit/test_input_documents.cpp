// The local inputs of `capture file` and `calendar events upsert`: the checks
// in their order, whole reads of large files, the bound on sources without a
// size, the depth bound, and the shaping of the upsert payload.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "commands/calendar.hpp"
#include "commands/capture.hpp"
#include "runtime/input_file.hpp"
#include "runtime/text.hpp"

using namespace torv;
namespace fs = std::filesystem;

namespace {

// Gives each test its own directory, named by process id and test name, so runs and tests do not
// share files.
class InputDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("torv-inputs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // Owner permissions on the directory are restored before removal so that changed permissions
  // cannot block it. Errors are ignored so teardown cannot throw.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  // Writes in binary so the bytes land exactly as given. The temporary stream closes at the end of
  // its statement, before the path is returned.
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // A file of `size` bytes that takes no disk space.
  std::string sparse(const std::string& name, std::uintmax_t size) {
    // The file is created empty and then extended, and the added bytes read back as zeros.
    const std::string path = write(name, "");
    fs::resize_file(path, size);
    return path;
  }
  // Names a file in the test directory without creating it.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Asserts a failure with exit code 2 and no status, then returns its message. An unexpected
// success yields an empty string, so the caller's comparison fails as well.
std::string error_of(const Result<Json>& result) {
  EXPECT_FALSE(result.has_value());
  if (result) return {};
  EXPECT_EQ(result.error().exit_code(), 2);
  EXPECT_FALSE(result.error().status().has_value());
  return result.error().message();
}

// An array becomes the "events" list. An object with an "events" key passes through whole,
// whatever that value is (array, null or string), and keeps its other keys. Any other object or
// scalar is wrapped as a list of one.
TEST(UpsertPayload, ShapesEveryKindOfDocument) {
  const std::vector<std::pair<Json, Json>> cases = {
      {Json::parse(R"([{"id":"e1"},{"id":"e2"}])"), Json::parse(R"({"events":[{"id":"e1"},{"id":"e2"}]})")},
      {Json::array(), Json::parse(R"({"events":[]})")},
      {Json::parse(R"({"id":"e1"})"), Json::parse(R"({"events":[{"id":"e1"}]})")},
      {Json::parse(R"({"events":[],"velt_id":"own"})"), Json::parse(R"({"events":[],"velt_id":"own"})")},
      {Json::parse(R"({"events":null,"x":1})"), Json::parse(R"({"events":null,"x":1})")},
      {Json::parse(R"({"events":"x"})"), Json::parse(R"({"events":"x"})")},
      {Json("x"), Json::parse(R"({"events":["x"]})")},
  };
  for (const auto& [document, payload] : cases) EXPECT_EQ(shape_upsert_payload(document), payload) << document;
}

// Whitespace around the document is accepted, and UTF-8 text passes through unchanged.
TEST_F(InputDocumentTest, UpsertDocumentIsReadParsedAndShaped) {
  EXPECT_EQ(*read_upsert_payload(write("a.json", " [ {\"id\": \"e1\"} ]\n")),
            Json::parse(R"({"events":[{"id":"e1"}]})"));
  EXPECT_EQ(*read_upsert_payload(write("o.json", R"({"title":"Board","velt_id":null})")),
            Json::parse(R"({"events":[{"title":"Board","velt_id":null}]})"));
  EXPECT_EQ(*read_upsert_payload(write("u.json", "{\"title\":\"Caf\xC3\xA9\"}")),
            Json::parse("{\"events\":[{\"title\":\"Caf\xC3\xA9\"}]}"));
}

TEST_F(InputDocumentTest, UpsertDocumentFailuresNameThePath) {
  const std::string missing = path("missing.json");
  // File errors carry the system's text after the path. A byte that is not UTF-8 is refused before
  // any JSON parse.
  EXPECT_EQ(error_of(read_upsert_payload(missing)), "Failed to read " + missing + ": No such file or directory");
  EXPECT_EQ(error_of(read_upsert_payload(dir_.string())), "Failed to read " + dir_.string() + ": Is a directory");
  const std::string latin1 = write("latin1.json", "{\"t\":\"caf\xE9\"}");
  EXPECT_EQ(error_of(read_upsert_payload(latin1)), "Failed to read " + latin1 + ": stream did not contain valid UTF-8");
  // A large file is read whole (zero bytes are no JSON): no size bound applies to it.
  const std::string huge = sparse("huge.json", 17 * kMebibyte);
  EXPECT_TRUE(error_of(read_upsert_payload(huge)).starts_with("Invalid JSON in " + huge + ": ")) << huge;

  const std::string broken = write("broken.json", "{\n  \"id\": \"e1\",\n}");
  const std::string message = error_of(read_upsert_payload(broken));
  EXPECT_TRUE(message.starts_with("Invalid JSON in " + broken + ": parse error at line 3, column 1")) << message;
  // An empty file, two documents in one file and a leading byte-order mark are each refused as
  // invalid JSON.
  for (const std::string& text : {std::string(""), std::string("{} {}"), std::string("\xEF\xBB\xBF{}")}) {
    const std::string file = write("bad.json", text);
    EXPECT_TRUE(error_of(read_upsert_payload(file)).starts_with("Invalid JSON in " + file + ": ")) << text;
  }
  // The reader's excerpt of what it last read is not repeated: it may be a secret.
  const std::string secret = write("secret.json", "{\"token\": \"s3cret\t\"}");
  EXPECT_EQ(error_of(read_upsert_payload(secret)).find("s3cret"), std::string::npos)
      << error_of(read_upsert_payload(secret));
  // 200 nested arrays, against a limit of 128.
  const std::string deep = write("deep.json", std::string(200, '[') + std::string(200, ']'));
  EXPECT_EQ(error_of(read_upsert_payload(deep)),
            "Invalid JSON in " + deep + ": arrays and objects nest deeper than 128 levels");
  // A lone scalar is wrapped as a list of one event, like an object without "events".
  for (const std::string scalar : {"\"x\"", "42", "true", "null"}) {
    auto payload = read_upsert_payload(write("scalar.json", scalar));
    ASSERT_TRUE(payload.has_value()) << scalar;
    EXPECT_EQ(*payload, Json({{"events", Json::array({Json::parse(scalar)})}})) << scalar;
  }
  // A named pipe is waited on until its writer comes, then read to its end.
  const std::string fifo = path("pipe.json");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writer sleeps, so the reader opens the pipe first and must wait. join comes before the
  // assertions so the thread has finished.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ofstream(fifo, std::ios::binary) << R"([{"id": "late"}])";
  });
  auto from_fifo = read_upsert_payload(fifo);
  writer.join();
  ASSERT_TRUE(from_fifo.has_value()) << from_fifo.error().message();
  EXPECT_EQ(*from_fifo, Json::parse(R"({"events":[{"id":"late"}]})"));
  // Bytes of the path that are not UTF-8 are shown replaced.
  const std::string odd = path("odd\xFF.json");
  EXPECT_EQ(error_of(read_upsert_payload(odd)),
            "Failed to read " + path("odd\xEF\xBF\xBD.json") + ": No such file or directory");
}

// Adapts read_capture_file to the Result<Json> that error_of takes. A success becomes the file
// name, and a failure passes its error through.
Result<Json> capture_error(const std::string& path) {
  auto file = read_capture_file(path);
  if (file) return Json(file->file_name);
  return std::unexpected(file.error());
}

// A missing parent gives "File not found". A directory, the /dev/null device and a named pipe give
// "Not a file". A dangling symlink is followed, so it is "File not found" and not "Not a file".
// The unreadable case is skipped for root, since root is not denied by file permissions.
TEST_F(InputDocumentTest, CaptureFileChecksComeInOrder) {
  const std::string missing = path("nope/notes.md");
  EXPECT_EQ(error_of(capture_error(missing)), "File not found: " + missing);
  EXPECT_EQ(error_of(capture_error(dir_.string())), "Not a file: " + dir_.string());
  EXPECT_EQ(error_of(capture_error("/dev/null")), "Not a file: /dev/null");
  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(error_of(capture_error(fifo)), "Not a file: " + fifo);
  const std::string dangling = path("dangling");
  fs::create_symlink(path("gone"), dangling);
  EXPECT_EQ(error_of(capture_error(dangling)), "File not found: " + dangling);
  if (::geteuid() != 0) {
    const std::string locked = write("locked.txt", "x");
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(error_of(capture_error(locked)), "Failed to read file " + locked + ": Permission denied");
  }
}

TEST_F(InputDocumentTest, CaptureFileReadsBytesAndName) {
  // The length 13 is given explicitly because the literal holds a zero byte, which would otherwise
  // end the string early.
  const std::string content("\x89PNG\r\n\x1a\n\0rest", 13);
  const std::string target = write("image.png", content);
  auto file = read_capture_file(target);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->bytes, content);
  EXPECT_EQ(file->file_name, "image.png");

  const std::string link = path("link-name");
  fs::create_symlink(target, link);
  file = read_capture_file(link);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->file_name, "link-name");  // the name given, not the target's
  EXPECT_EQ(file->bytes, content);

  file = read_capture_file(write("empty", ""));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->bytes, "");

  // Past any former bound: read whole, in one allocation of the file's size.
  file = read_capture_file(sparse("huge.bin", 65 * kMebibyte));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->bytes.size(), 65 * kMebibyte);
  EXPECT_EQ(file->bytes.capacity(), 65 * kMebibyte);
  EXPECT_EQ(file->bytes.find_first_not_of('\0'), std::string::npos);
}

// Trailing slashes, doubled slashes and a final "." are passed over. A path ending in ".." and the
// paths "/" and "." have no component.
TEST(CapturePaths, LastComponent) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"a.pdf", "a.pdf"},      {"/tmp/x/notes.md", "notes.md"},
      {"dir/name/", "name"},   {"dir/name/.", "name"},
      {"dir//name//", "name"}, {"dir/..", std::nullopt},
      {"..", std::nullopt},    {"/", std::nullopt},
      {".", std::nullopt},     {"a/caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},
  };
  for (const auto& [path, name] : cases) {
    const auto component = final_path_component(path);
    // The component goes through lossy_utf8, so a non-UTF-8 name is compared in its replaced form.
    EXPECT_EQ(component ? std::optional(lossy_utf8(*component)) : std::nullopt, name) << path;
  }
}

// Blank or absent instructions with no tags send no fields at all. Instructions are trimmed, and
// tags go as one JSON array string with quotes escaped.
TEST(CaptureUpload, TextFieldsOnlyWhenThereIsSomethingToSend) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(*capture_upload_fields(std::string("   "), {}), Fields{});
  EXPECT_EQ(*capture_upload_fields(std::nullopt, {}), Fields{});
  EXPECT_EQ(*capture_upload_fields(std::string(" sum up\n"), {"a", "caf\xC3\xA9", "x\"y"}),
            (Fields{{"instructions", "sum up"}, {"tags", "[\"a\",\"caf\xC3\xA9\",\"x\\\"y\"]"}}));
}

}  // namespace
