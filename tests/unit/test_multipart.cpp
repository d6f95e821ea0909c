/*
 * Checks the multipart/form-data encoder. multipart_frame builds the head and tail that surround a
 * file's bytes, with each form field as its own part ahead of the file part, and it refuses a
 * Content-Type that holds a control character. make_multipart_boundary gives a new boundary on
 * each call. multipart_quote escapes names inside quotes. detect_mime_type picks a type in a fixed
 * order: a non-blank override, then byte signatures, then SVG and JSON sniffing, then the
 * extension, then a text-or-binary default.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "transport/multipart.hpp"

using namespace torv;

namespace {

// The explicit length pins the signature at 8 bytes; the cases use it alone, and with bytes after
// it, as the start of a file.
std::string png_signature() { return std::string("\x89PNG\r\n\x1A\n", 8); }

// The whole body as it goes out: the frame around the file's bytes.
std::string multipart_body(const MultipartUpload& upload, std::string_view boundary) {
  // The frame comes back as a value or a refusal; value() throws when the frame was refused, so a
  // refusal ends these body tests with an error instead of building a body.
  const MultipartFrame frame = multipart_frame(upload, boundary).value();
  // The frame holds only what goes around the file, so the whole body is head, then the unchanged
  // file bytes, then tail.
  return frame.head + upload.bytes + frame.tail;
}

}  // namespace

// Fields go out in the order given, each as its own part before the file part; a quote inside a
// field value is sent as it is.
TEST(MultipartBody, FieldsThenFilePartThenClosingLine) {
  // The file bytes hold a NUL and a CRLF, with the length 5 keeping the NUL, to show that content
  // passes through raw.
  MultipartUpload upload{"file",
                         "notes.txt",
                         "text/plain",
                         std::string("a\0b\r\n", 5),
                         {{"title", "Board \"memo\""}, {"tags", R"(["a","b"])"}}};
  // Each part opens with "--", the boundary and CRLF. The file part carries the name twice: quoted
  // in filename, and percent-encoded in filename*. The body ends with CRLF, then "--B--" and CRLF.
  const std::string expected = std::string(
                                   "--B\r\n"
                                   "Content-Disposition: form-data; name=\"title\"\r\n\r\n"
                                   "Board \"memo\"\r\n"
                                   "--B\r\n"
                                   "Content-Disposition: form-data; name=\"tags\"\r\n\r\n"
                                   "[\"a\",\"b\"]\r\n"
                                   "--B\r\n"
                                   "Content-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"; "
                                   "filename*=UTF-8''notes.txt\r\n"
                                   "Content-Type: text/plain\r\n\r\n") +
                               std::string("a\0b\r\n", 5) + "\r\n--B--\r\n";
  EXPECT_EQ(multipart_body(upload, "B"), expected);
}

// With no fields the body starts straight at the file part.
TEST(MultipartBody, WithoutFieldsStartsAtTheFilePartAndEscapesTheName) {
  // The field name and the file name each hold a quote, and the file name also holds a backslash,
  // CR LF, a space and non-ASCII UTF-8 bytes, so both filename forms get exercised.
  MultipartUpload upload{"fi\"le", "a\"b\\c\r\nd \xC3\xA9.md", "text/markdown", "x", {}};
  // The boundary already starts with four hyphens, and the part lines add "--", so six hyphens
  // open each line.
  const std::string body = multipart_body(upload, "----torv1");
  // In filename, only the quote, the backslash and CR LF change, while the space and UTF-8 bytes
  // stay. In filename*, the quote becomes %22, the backslash %5C, the space %20 and each UTF-8
  // byte its own %XX.
  EXPECT_EQ(body,
            "------torv1\r\n"
            "Content-Disposition: form-data; name=\"fi\\\"le\"; filename=\"a\\\"b\\\\c%0D%0Ad \xC3\xA9.md\"; "
            "filename*=UTF-8''a%22b%5Cc%0D%0Ad%20%C3%A9.md\r\n"
            "Content-Type: text/markdown\r\n\r\n"
            "x\r\n------torv1--\r\n");
}

// Every refused type fails with the same message; multipart_frame does not strip the bad character
// and go on.
TEST(MultipartBody, ContentTypeWithAControlCharacterRefusesTheFrame) {
  // The list covers CR LF, a lone LF, a low control byte, DEL, a tab, an embedded NUL (kept by the
  // length 10) and one two-byte UTF-8 sequence. Bytes above 0x7F are not refused on their own, as
  // the accepted type at the end shows.
  const std::vector<std::string> refused = {"text/plain\r\nX-Injected: 1",
                                            "text/plain\n",
                                            "text/\x01plain",
                                            "text/plain\x7F",
                                            "text/plain;\tcharset=utf-8",
                                            "text/plain\xC2\x85",
                                            std::string("text\0plain", 10)};
  for (const std::string& type : refused) {
    const MultipartUpload upload{"file", "a.txt", type, "x", {}};
    const auto frame = multipart_frame(upload, "B");
    ASSERT_FALSE(frame.has_value()) << type;
    EXPECT_EQ(frame.error(), "the Content-Type header of the file part holds a control character");
  }
  // Quotes, a semicolon, spaces and non-ASCII UTF-8 bytes are all allowed in the type.
  const MultipartUpload plain{"file", "a.txt", "text/plain; charset=\"utf-8\" \xC3\xA9", "x", {}};
  EXPECT_TRUE(multipart_frame(plain, "B").has_value());
}

// The boundary is "----torv", then the process id, then the clock reading, all written as plain
// digits with no separator.
TEST(MultipartBody, BoundaryIsPidAndClockAndChangesEveryCall) {
  const std::string first = make_multipart_boundary();
  const std::string prefix = "----torv" + std::to_string(getpid());
  ASSERT_TRUE(first.starts_with(prefix));
  // The clock part is nanoseconds since the epoch, so it has at least 10 digits.
  EXPECT_GT(first.size(), prefix.size() + 9);  // nanoseconds since the epoch follow
  // Everything after the prefix is digits, so nothing else sits between the pid and the clock.
  EXPECT_EQ(first.find_first_not_of("0123456789", prefix.size()), std::string::npos);
  // Two calls in a row must give different boundaries.
  EXPECT_NE(make_multipart_boundary(), first);
}

// The backslash is escaped before the quote, so the backslash added for the quote is not doubled.
// For example a\"b becomes a\\\"b.
TEST(MultipartQuote, EscapesInOrder) {
  EXPECT_EQ(multipart_quote("a\\\"b"), "a\\\\\\\"b");
  // CR and LF become %0D and %0A, but a literal % is left as it is.
  EXPECT_EQ(multipart_quote("\r\n%"), "%0D%0A%");
  // Tab and UTF-8 bytes go through unchanged.
  EXPECT_EQ(multipart_quote("\xC3\xA9\t"), "\xC3\xA9\t");
}

// The first case that applies wins. A JPEG needs its full 3-byte signature, and 2 bytes fall back
// to the default. WEBP needs 12 bytes: RIFF, four size bytes, then WEBP at offset 8. A signature
// beats even a .json or .txt extension.
TEST(DetectMimeType, RulesInOrder) {
  // This is valid UTF-8 with no signature, so the extension or the plain-text default decides.
  const std::string utf8 = "hello \xC3\xA9";
  using namespace std::string_literals;
  // The s suffix keeps the NUL. The first byte cannot start a UTF-8 sequence, so these bytes count
  // as binary.
  const std::string binary = "\xFE\xFF\x00\x01"s;
  // The SVG check skips leading white space and then needs "<svg" to end within the next 128
  // bytes. With 124 letters after " \n", the tag ends at byte 128 and is found; with 125 letters
  // it would end at 129, so the result is text/plain. The JSON check skips space, tab, LF, CR and
  // FF, but not VT.
  const struct {
    std::string path;
    std::optional<std::string> override_type;
    std::string bytes;
    std::string expected;
  } cases[] = {
      // Override, trimmed, beats everything; a blank one is ignored.
      {"x.png", "  text/x-custom  ", png_signature(), "text/x-custom"},
      {"notes.md", " \t", utf8, "text/markdown"},
      // Signatures beat the extension.
      {"x.txt", std::nullopt, png_signature() + "rest", "image/png"},
      {"x", std::nullopt, "\xFF\xD8\xFF", "image/jpeg"},
      {"x", std::nullopt, "\xFF\xD8", "application/octet-stream"},  // too short for the signature
      {"x", std::nullopt, "GIF87a", "image/gif"},
      {"x", std::nullopt, "GIF89a...", "image/gif"},
      {"x", std::nullopt, "RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"x", std::nullopt, "RIFF\x10\x00\x00\x00WEB"s, "text/plain"},  // 12 bytes needed
      {"x", std::nullopt, "RIFF\xFF\x00\x00WEBP"s, "application/octet-stream"},
      {"x.json", std::nullopt, "%PDF-1.7", "application/pdf"},
      {"x", std::nullopt, "PK\x03\x04", "application/zip"},
      // SVG within 128 bytes after leading white space, lower case only.
      {"x.txt", std::nullopt, "\n <?xml version=\"1.0\"?>\n<svg xmlns=\"\"/>", "image/svg+xml"},
      {"x.txt", std::nullopt, "<SVG/>", "text/plain"},
      {"x", std::nullopt, " \n" + std::string(124, 'a') + "<svg", "image/svg+xml"},
      {"x", std::nullopt, " \n" + std::string(125, 'a') + "<svg", "text/plain"},
      // JSON shape after white space; vertical tab is not skipped.
      {"data.txt", std::nullopt, "\n{\"a\":1}", "application/json"},
      {"data", std::nullopt, "\t\f\r [1]", "application/json"},
      {"data.md", std::nullopt, "\v{", "text/markdown"},
      {"data", std::nullopt, "\v{", "text/plain"},
      // Defaults refined by the extension.
      {"NOTES.MD", std::nullopt, utf8, "text/markdown"},
      {"notes", std::nullopt, utf8, "text/plain"},
      {"notes.rst", std::nullopt, utf8, "text/plain"},
      {"a.png", std::nullopt, "", "image/png"},
      {"empty", std::nullopt, "", "text/plain"},
      {"blob", std::nullopt, binary, "application/octet-stream"},
      {"blob.csv", std::nullopt, binary, "text/csv"},
      {"dir.v2/blob", std::nullopt, binary, "application/octet-stream"},
      {"dir/page.HTM", std::nullopt, utf8, "text/html"},
      {"dir/x.avif/", std::nullopt, binary, "image/avif"},
      {".md", std::nullopt, utf8, "text/plain"},  // a name whose only dot is its first byte
      {"..md", std::nullopt, utf8, "text/markdown"},
      {"x.", std::nullopt, binary, "application/octet-stream"},
      {"x.sv\xFF", std::nullopt, utf8, "text/plain"},  // extension not UTF-8
      {"~/a.jpeg", std::nullopt, binary, "image/jpeg"},
      {"a.gif", std::nullopt, utf8, "image/gif"},
      {"a.webp", std::nullopt, utf8, "image/webp"},
      {"a.svg", std::nullopt, utf8, "image/svg+xml"},
      {"a.zip", std::nullopt, utf8, "application/zip"},
      {"a.pdf", std::nullopt, utf8, "application/pdf"},
      {"a.json", std::nullopt, utf8, "application/json"},
      {"a.text", std::nullopt, binary, "text/plain"},
      {"a.markdown", std::nullopt, utf8, "text/markdown"},
      {"a.html", std::nullopt, utf8, "text/html"},
      {"a.jpg", std::nullopt, utf8, "image/jpeg"},
  };
  // The extension is matched without regard to case, after a trailing slash is dropped. It comes
  // from the last path part only, so a dot in a directory name, a leading dot, an empty extension
  // or a non-UTF-8 extension gives none. A known extension beats the default even for empty or
  // text bytes. Otherwise valid UTF-8, including NULs and control bytes, is text/plain and
  // anything else is application/octet-stream.
  for (const auto& c : cases) {
    EXPECT_EQ(detect_mime_type(c.path, c.override_type, c.bytes), c.expected) << c.path << " / " << c.bytes;
  }
}
