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
  // Written member by member in the declared order, with the ndjson "type"
  // first. A message is shown through the lossy UTF-8 rule, so that an error
  // never loses its text to bytes that are not UTF-8.
  BlockWriter out(sink);
  JsonWriter writer = mode == OutputMode::Ndjson ? JsonWriter(out, "error", NdjsonOrder::TypeFirst) : JsonWriter(out);
  const bool reported = !serialization_;
  writer.object({
      {"error", [&](JsonWriter& w) { w.string(lossy_utf8(display_text())); }},
      {"status",
       [&](JsonWriter& w) {
         if (status_ && reported) w.number(std::uint64_t{*status_});
         else w.null();
       }},
      {"details",
       [&](JsonWriter& w) {
         if (details_ && reported) w.value(details_->root());
         else w.null();
       }},
  });
  out.put('\n');
  return out.finish();
}

}  // namespace torv
