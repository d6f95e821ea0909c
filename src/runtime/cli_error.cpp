#include "runtime/cli_error.hpp"

#include "runtime/text.hpp"

namespace torv {

CliError::CliError(std::string message, int exit_code, std::optional<std::uint16_t> status, SharedReply details)
    : message_(std::move(message)), details_(std::move(details)), status_(status), exit_code_(exit_code) {}

CliError CliError::serialization(std::string writer_error) {
  CliError error(std::move(writer_error), exit_status::kFailure);
  error.serialization_ = true;
  return error;
}

std::string CliError::display_text() const {
  return serialization_ ? "failed to serialize CLI output: " + message_ : message_;
}

bool CliError::write_object(OutputMode mode, const TextSink& sink) const {
  // Written member by member so the fixed key order never depends on a
  // container. A message is shown through the lossy UTF-8 rule, so that an
  // error never loses its text to bytes that are not UTF-8.
  BlockWriter out(sink);
  JsonWriter writer(out);
  out.put('{');
  if (mode == OutputMode::Ndjson) out.put("\"type\":\"error\",");
  out.put("\"error\":");
  writer.string(lossy_utf8(display_text()));
  out.put(",\"status\":");
  if (status_ && !serialization_) writer.number(std::uint64_t{*status_});
  else writer.null();
  out.put(",\"details\":");
  if (details_ && !serialization_) writer.value(details_->root());
  else writer.null();
  out.put("}\n");
  return out.finish();
}

}  // namespace torv
