#include "runtime/cli_error.hpp"

#include "json/utf8.hpp"

namespace torv {

CliError::CliError(std::string message, int exit_code, std::optional<std::uint16_t> status, std::optional<Json> details)
    : message_(std::move(message)), details_(std::move(details)), status_(status), exit_code_(exit_code) {}

CliError CliError::serialization(std::string writer_error) {
  CliError error(std::move(writer_error), exit_status::kFailure);
  error.serialization_ = true;
  return error;
}

std::string CliError::display_text() const {
  return serialization_ ? "failed to serialize CLI output: " + message_ : message_;
}

std::expected<std::string, std::string> CliError::render(OutputMode mode) const {
  // Built as text so the fixed key order never depends on a container.
  std::string out = "{";
  if (mode == OutputMode::Ndjson) out += "\"type\":\"error\",";
  auto error_text = quote_json_string(lossy_utf8(display_text()));
  if (!error_text) return std::unexpected(error_text.error());
  out += "\"error\":" + *error_text;
  out += ",\"status\":";
  out += (status_ && !serialization_) ? std::to_string(*status_) : "null";
  out += ",\"details\":";
  if (details_ && !serialization_) {
    auto details_text = write_compact(*details_);
    if (!details_text) return std::unexpected(details_text.error());
    out += *details_text;
  } else {
    out += "null";
  }
  out += "}\n";
  return out;
}

}  // namespace torv
