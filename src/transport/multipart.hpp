#pragma once
// The multipart/form-data upload of a file, and the content type announced
// for it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "json/reply.hpp"
#include "runtime/cli_error.hpp"
#include "transport/remote_context.hpp"

namespace torv {

struct MultipartUpload {
  std::string field_name;                                   // form field of the file part
  std::string file_name;                                    // announced file name
  std::string content_type;                                 // of the file part
  std::string bytes;                                        // the whole file, sent unchanged
  std::vector<std::pair<std::string, std::string>> fields;  // text fields sent before the file part
};

// "----torv", the process id and the wall clock in nanoseconds; new at every call.
std::string make_multipart_boundary();

// A name for a quoted Content-Disposition parameter: \ and " escaped with a
// backslash, CR and LF written as %0D and %0A.
std::string multipart_quote(std::string_view text);

// What goes before the file's bytes (each text field, then the file part's
// head) and after them (the closing lines). The content type is written into
// a header line of the file part, so a control character in it (which would
// end that line and add lines of its own) refuses the frame: the error says
// why, and the request is never sent.
struct MultipartFrame {
  std::string head;
  std::string tail;
};
std::expected<MultipartFrame, std::string> multipart_frame(const MultipartUpload& upload, std::string_view boundary);

// One multipart POST to `path` with a fresh boundary; the answer is mapped as
// every JSON answer. The file's bytes are sent where they lie, never copied
// into the body.
Result<SharedReply> post_multipart(const RemoteContext& ctx, std::string_view path, const MultipartUpload& upload);

// The content type of a file: a non-blank override (trimmed), else the file's
// signature, SVG or JSON shape, else text/plain or application/octet-stream
// refined by the extension of `path`.
std::string detect_mime_type(std::string_view path, const std::optional<std::string>& mime_override,
                             std::string_view bytes);

}  // namespace torv
