/*
 * Builds a multipart/form-data upload and picks the content type announced for a file.
 * post_multipart makes a fresh boundary, and multipart_frame writes the text fields, the file
 * part's head and the closing lines around it. The request body is then three borrowed pieces
 * (head, the file's bytes, tail), so the file is never copied; a refused frame becomes the
 * request's unsendable text instead. detect_mime_type decides in order by override, file
 * signature, leading SVG or JSON shape, listed extension, and finally UTF-8 validity.
 */
#include "transport/multipart.hpp"

#include <unistd.h>

#include <array>
#include <chrono>

#include "runtime/text.hpp"
#include "transport/json_transport.hpp"
#include "transport/query.hpp"

namespace torv {
namespace {

constexpr std::string_view kCrlf = "\r\n";

bool starts_with(std::string_view bytes, std::string_view prefix, std::size_t offset = 0) {
  // The size test comes first so substr never gets an offset past the end, where it would throw.
  return bytes.size() >= offset + prefix.size() && bytes.substr(offset, prefix.size()) == prefix;
}

// The type given by the file's first bytes, tested in this order.
std::optional<std::string_view> magic_type(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (starts_with(bytes, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts_with(bytes, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return "image/gif";
  // Bytes 4 to 7 between the two markers are not checked.
  if (bytes.size() >= 12 && starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8)) return "image/webp";
  if (starts_with(bytes, "%PDF-"sv)) return "application/pdf";
  if (starts_with(bytes, "PK\x03\x04"sv)) return "application/zip";
  return std::nullopt;
}

// Only these five ASCII characters are skipped; a vertical tab stops the skip.
bool is_skipped_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Keys are lower case because extension_of lowers the extension before lookup; the array size must
// match the entry count.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kExtensionTypes = {{
    {"md", "text/markdown"},
    {"markdown", "text/markdown"},
    {"txt", "text/plain"},
    {"text", "text/plain"},
    {"csv", "text/csv"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"json", "application/json"},
    {"pdf", "application/pdf"},
    {"zip", "application/zip"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"svg", "image/svg+xml"},
}};

// The text after the last "." of the final component; none for a name whose
// only "." is its first byte, and for an empty extension.
std::optional<std::string> extension_of(std::string_view path) {
  const auto name = final_path_component(path);
  if (!name) return std::nullopt;
  const auto dot = name->rfind('.');
  // ".bashrc" (dot at 0) and "notes." (nothing after the dot) give none; "Photo.JPG" gives "jpg".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name->size()) return std::nullopt;
  const std::string_view extension = name->substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  return ascii_lowered(extension);
}

}  // namespace

std::string make_multipart_boundary() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // A clock before the epoch is clamped to 0; pid 42 and nanos 123 give "----torv42123". The
  // boundary is not checked against the content.
  return "----torv" + std::to_string(getpid()) + std::to_string(nanos < 0 ? 0 : nanos);
}

std::string multipart_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  return out;
}

std::expected<MultipartFrame, std::string> multipart_frame(const MultipartUpload& upload, std::string_view boundary) {
  // Only the content type is checked: names are escaped by multipart_quote and field values are
  // written raw.
  if (contains_control_character(upload.content_type))
    return std::unexpected("the Content-Type header of the file part holds a control character");
  std::string body;
  const auto opening = [&] {
    body += "--";
    body += boundary;
    body += kCrlf;
  };
  for (const auto& [name, value] : upload.fields) {
    opening();
    body += "Content-Disposition: form-data; name=\"" + multipart_quote(name) + "\"";
    body += kCrlf;
    body += kCrlf;
    body += value;
    body += kCrlf;
  }
  opening();
  body += "Content-Disposition: form-data; name=\"" + multipart_quote(upload.field_name) + "\"; filename=\"" +
          multipart_quote(upload.file_name) + "\"; filename*=UTF-8''" + percent_encode(upload.file_name);
  body += kCrlf;
  body += "Content-Type: " + upload.content_type;
  body += kCrlf;
  body += kCrlf;
  // The leading CRLF ends the file's bytes before the closing "--boundary--" line.
  std::string tail(kCrlf);
  tail += "--";
  tail += boundary;
  tail += "--";
  tail += kCrlf;
  return MultipartFrame{std::move(body), std::move(tail)};
}

Result<SharedReply> post_multipart(const RemoteContext& ctx, std::string_view path, const MultipartUpload& upload) {
  const std::string boundary = make_multipart_boundary();
  const auto frame = multipart_frame(upload, boundary);
  HttpRequest request{.method = "POST",
                      .url = service_url(ctx.api_url, path),
                      .headers = service_headers(ctx),
                      .body = std::nullopt,
                      .unsendable = std::nullopt,
                      .body_pieces = {}};
  // The views point into `frame`, a local that lives until send returns, and into upload.bytes,
  // owned by the caller.
  if (frame) request.body_pieces = {frame->head, upload.bytes, frame->tail};
  else request.unsendable = frame.error();
  // Added even for an unsendable request; it must carry the same boundary the frame was written
  // with.
  request.headers.push_back({"Content-Type", "multipart/form-data; boundary=" + boundary});
  return send_reply_request(ctx, request);
}

std::string detect_mime_type(std::string_view path, const std::optional<std::string>& mime_override,
                             std::string_view bytes) {
  if (mime_override) {
    // An override of only whitespace is ignored and detection goes on.
    const std::string_view trimmed_override = trim_unicode(*mime_override);
    if (!trimmed_override.empty()) return std::string(trimmed_override);
  }
  if (auto magic = magic_type(bytes)) return std::string(*magic);

  std::size_t start = 0;
  while (start < bytes.size() && is_skipped_space(bytes[start])) ++start;
  const std::string_view rest = bytes.substr(start);
  // Only the first 128 bytes after leading whitespace are searched, so an XML prolog before "<svg"
  // still matches when it is short.
  if (rest.substr(0, 128).find("<svg") != std::string_view::npos) return "image/svg+xml";
  // Only the first character is checked; the content is not validated as JSON.
  if (!rest.empty() && (rest.front() == '{' || rest.front() == '[')) return "application/json";

  // A listed extension decides over both defaults, so the whole content is
  // checked for UTF-8 only when it does not.
  if (auto extension = extension_of(path)) {
    for (const auto& [listed, mime] : kExtensionTypes) {
      if (listed == *extension) return std::string(mime);
    }
  }
  // Reached only for an unlisted or missing extension; the whole content is then scanned.
  return is_valid_utf8(bytes) ? "text/plain" : "application/octet-stream";
}

}  // namespace torv
