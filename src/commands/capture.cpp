/*
 * Runs the capture commands: a text is posted as a JSON body, a file as a multipart upload, and a
 * status request goes through the shared status helper. Both sends run inside the remote context
 * and give with_reply_fallback a first path and a fallback path. Each send returns the reply
 * together with a record of what was sent, and render_receipt merges the two into a receipt. For a
 * file, the --mime-type check comes before the context is set up, and the file is read whole
 * before anything is posted.
 */
#include "commands/capture.hpp"

#include <sys/stat.h>

#include "cli/capture.hpp"
#include "cli/global_options.hpp"
#include "commands/payload.hpp"
#include "commands/remote_context.hpp"
#include "commands/request.hpp"
#include "output/receipt.hpp"
#include "runtime/config.hpp"
#include "runtime/input_file.hpp"
#include "runtime/overloaded.hpp"
#include "runtime/text.hpp"
#include "transport/json_transport.hpp"
#include "transport/multipart.hpp"

namespace torv {
namespace {

// What a capture sent and what the service answered. The context, and for
// a file its bytes, are released before the receipt is rendered.
struct CaptureExchange {
  // The service reply. render_receipt reads its root to build the receipt, then hands the reply
  // itself on to rendering.
  SharedReply reply;
  // What the client sent, kept so the receipt can be completed from it: the kind, the velt id, the
  // normalised tags and, for a file, its name and content type.
  CaptureContext sent;
};

// Each pair gives the path tried first and the one with_reply_fallback may turn to; which replies
// lead to the fallback is decided there.
constexpr std::string_view kTextPath = "/api/cli/capture/text";
constexpr std::string_view kTextFallbackPath = "/v1/capture/text";
constexpr std::string_view kFilePath = "/api/cli/capture/file";
constexpr std::string_view kFileFallbackPath = "/v1/capture/file";

// The context comes first: without a token or a velt id the text is not
// looked at.
Result<CaptureExchange> send_capture_text(const GlobalOptions& cli, const CaptureTextArgs& args) {
  return with_remote_context(cli, kVeltRequest, [&](const RemoteContext& context) -> Result<CaptureExchange> {
    // Words are joined with single spaces and then trimmed, so blank words alone count as empty
    // and are refused: ["  ", ""] joins to "   ", which trims to "".
    const std::string text = joined_words(args.text);
    if (auto ok = require(!text.empty(), "capture text requires non-empty text."); !ok)
      return std::unexpected(ok.error());

    // A context without a velt id sends an empty string instead of leaving the field out, and the
    // receipt records the same value.
    const std::string velt_id = context.velt_id.value_or("");
    // The tags are normalised once. The body gets a copy and the record gets the vector itself, so
    // both show the same list.
    std::vector<std::string> tags = normalize_tags(args.tags);
    Json body = Json::object();
    body["text"] = text;
    body["velt_id"] = velt_id;
    // The instructions are sent trimmed and only when they are not blank. With no tags, "tags" is
    // left out.
    insert_optional_string(body, "instructions", args.instructions);
    insert_tags(body, tags);

    // The same body is posted to whichever path with_reply_fallback asks for.
    auto reply = with_reply_fallback(kTextPath, kTextFallbackPath,
                                     [&](std::string_view path) { return post_reply(context, path, body); });
    if (!reply) return std::unexpected(reply.error());
    // For a text capture, the file name and content type of the record stay empty.
    return CaptureExchange{std::move(*reply), CaptureContext{"text", velt_id, std::move(tags), {}, {}}};
  });
}

// The type is written into a header line of the file part: a line end or
// another control character in it would add header lines of its own.
Result<void> check_mime_type(const std::optional<std::string>& mime_type) {
  return require(!mime_type || !contains_control_character(*mime_type),
                 "--mime-type must not contain line ends or other control characters.");
}

Result<CaptureExchange> send_capture_file(const GlobalOptions& cli, const CaptureFileArgs& args) {
  // A bad --mime-type fails here, before any token or velt id is needed.
  if (auto ok = check_mime_type(args.mime_type); !ok) return std::unexpected(ok.error());
  return with_remote_context(cli, kVeltRequest, [&](const RemoteContext& context) -> Result<CaptureExchange> {
    const std::string path = expand_tilde(args.path);
    auto file = read_capture_file(path);
    if (!file) return std::unexpected(file.error());

    std::vector<std::string> tags = normalize_tags(args.tags);
    MultipartUpload upload;
    upload.field_name = "file";
    upload.file_name = file->file_name;
    // The type comes from the path, the option and the bytes, so it must be decided before the
    // bytes are moved into the upload below.
    upload.content_type = detect_mime_type(path, args.mime_type, file->bytes);
    // A failure to serialise the tags ends the command before anything is posted.
    auto fields = capture_upload_fields(args.instructions, tags);
    if (!fields) return std::unexpected(fields.error());
    upload.fields = std::move(*fields);
    // The bytes are moved, so the file content is held once, inside the upload.
    upload.bytes = std::move(file->bytes);

    auto reply = with_reply_fallback(kFilePath, kFileFallbackPath,
                                     [&](std::string_view path) { return post_multipart(context, path, upload); });
    if (!reply) return std::unexpected(reply.error());
    // The record takes the file name and content type out of the upload after the post, when the
    // upload is no longer used.
    return CaptureExchange{std::move(*reply),
                           CaptureContext{"file", context.velt_id.value_or(""), std::move(tags),
                                          std::move(upload.file_name), std::move(upload.content_type)}};
  });
}

// A failed send passes through unchanged. The label names the output.
Result<Output> render_receipt(const GlobalOptions& cli, std::string_view label, Result<CaptureExchange> exchange) {
  if (!exchange) return std::unexpected(exchange.error());
  // The receipt is the client's own record: the whole reply, completed.
  CaptureReceipt receipt = normalize_capture_response(exchange->reply->root(), exchange->sent);
  return render_capture_enqueue_value(cli.effective_output(), label, std::move(exchange->reply), std::move(receipt));
}

// The CLI status path and the /v1 path are built from the same id.
Result<Output> capture_status(const GlobalOptions& cli, const StatusGetArgs& args) {
  return get_status_and_render(cli, "capture.status", StatusKind::Capture, id_path("/api/cli/capture/status/", args.id),
                               id_path("/v1/captures/", args.id, "/status"));
}

}  // namespace

Result<CaptureFile> read_capture_file(const std::string& path) {
  // Messages show a lossy UTF-8 form, because the path bytes need not be valid UTF-8.
  const std::string shown = lossy_utf8(path);
  struct stat info{};
  // Any stat failure, whatever its errno, is reported as "File not found".
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(CliError::usage("File not found: " + shown));
  // Directories, pipes and devices are refused here, before any read.
  if (!S_ISREG(info.st_mode)) return std::unexpected(CliError::usage("Not a file: " + shown));
  auto bytes = read_input_file(path);
  // The reader's own error text is appended after the shown path.
  if (!bytes) return std::unexpected(CliError::usage("Failed to read file " + shown + ": " + bytes.error()));
  const auto name = final_path_component(path);
  if (!name) return std::unexpected(CliError::usage("Invalid file path: " + shown));
  return CaptureFile{std::move(*bytes), lossy_utf8(*name)};
}

Result<std::vector<std::pair<std::string, std::string>>> capture_upload_fields(
    const std::optional<std::string>& instructions, const std::vector<std::string>& tags) {
  std::vector<std::pair<std::string, std::string>> fields;
  // The instructions are added only when they are not blank after trimming.
  if (auto text = non_empty_string(instructions)) fields.emplace_back("instructions", std::move(*text));
  if (!tags.empty()) {
    // The tags travel as compact JSON text: the list a, b becomes the field value ["a","b"].
    auto array = write_compact(Json(tags));
    if (!array) return std::unexpected(CliError::serialization(array.error()));
    fields.emplace_back("tags", std::move(*array));
  }
  // The order is kept: instructions first, then tags.
  return fields;
}

Result<Output> run_capture(const GlobalOptions& cli, const CaptureCommands& command) {
  using C = CaptureCommands;
  // Text and file go through render_receipt with their own label; status renders on its own.
  return std::visit(Overloaded{
                        [&](const C::Text& c) -> Result<Output> {
                          return render_receipt(cli, "capture.text", send_capture_text(cli, c.args));
                        },
                        [&](const C::File& c) -> Result<Output> {
                          return render_receipt(cli, "capture.file", send_capture_file(cli, c.args));
                        },
                        [&](const C::Status& c) { return capture_status(cli, c.args); },
                    },
                    command.choice);
}

}  // namespace torv
