#pragma once
// CliError: the one error type. Every fallible operation returns
// std::expected<T, CliError>; only main prints it and turns it into the exit
// status.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "json/json.hpp"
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
  // A reported error: the message of the step that failed and its exit status.
  CliError(std::string message, int exit_code, std::optional<std::uint16_t> status = std::nullopt,
           std::optional<Json> details = std::nullopt);

  // A usage or validation error: exit status 2, no status, no details.
  static CliError usage(std::string message) { return CliError(std::move(message), exit_status::kUsage); }

  // The JSON writer failed to write output; exit status 1.
  static CliError serialization(std::string writer_error);

  bool is_serialization() const { return serialization_; }
  const std::string& message() const { return message_; }
  const std::optional<Json>& details() const { return details_; }
  std::optional<std::uint16_t> status() const { return status_; }
  int exit_code() const { return serialization_ ? exit_status::kFailure : exit_code_; }

  // What human mode prints (followed by one line end).
  std::string display_text() const;

  // The machine error object and "\n": "type" (ndjson only), "error",
  // "status", "details" in this order; or the JSON writer's error text.
  std::expected<std::string, std::string> render(OutputMode mode) const;

 private:
  std::string message_;
  std::optional<Json> details_;
  std::optional<std::uint16_t> status_;
  int exit_code_ = exit_status::kFailure;
  bool serialization_ = false;
};

template <class T>
using Result = std::expected<T, CliError>;

}  // namespace torv
