#pragma once
// CliError: the one error type. Every fallible operation returns
// std::expected<T, CliError>; only main prints it and turns it into the exit
// status.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "json/reply.hpp"
#include "json/writer.hpp"
#include "runtime/output_mode.hpp"

namespace torv {

// Exit statuses of the process.
namespace exit_status {
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;       // transport, service, serialisation
inline constexpr int kUsage = 2;         // parse, checks, config, input documents, velt context
inline constexpr int kUnauthorized = 4;  // no usable or an expired token
inline constexpr int kNotFound = 5;      // HTTP 404
inline constexpr int kUnsupportedLogin = 6;
}  // namespace exit_status

class CliError {
 public:
  // A reported error: the message of the step that failed and its exit
  // status; an error answer of the service also carries its HTTP status and
  // its parsed body as the details, kept as it came.
  CliError(std::string message, int exit_code, std::optional<std::uint16_t> status = std::nullopt,
           SharedReply details = nullptr);

  // A usage or validation error: exit status 2, no status, no details.
  static CliError usage(std::string message) { return CliError(std::move(message), exit_status::kUsage); }

  // The JSON writer failed to write output; exit status 1.
  static CliError serialization(std::string writer_error);

  const std::string& message() const { return message_; }
  const SharedReply& details() const { return details_; }
  std::optional<std::uint16_t> status() const { return status_; }
  int exit_code() const { return serialization_ ? exit_status::kFailure : exit_code_; }

  // What human mode prints (followed by one line end).
  std::string display_text() const;

  // The machine error object and "\n": "type" (ndjson only), "error",
  // "status", "details" in this order, handed to `sink` in blocks; false when
  // the sink refused. The details are written from the reply in place.
  bool write_object(OutputMode mode, const TextSink& sink) const;

 private:
  std::string message_;
  SharedReply details_;
  std::optional<std::uint16_t> status_;
  int exit_code_ = exit_status::kFailure;
  bool serialization_ = false;
};

template <class T>
using Result = std::expected<T, CliError>;

}  // namespace torv
