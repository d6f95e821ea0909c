#pragma once
// What a command hands main to print: a text, or a parsed reply that json and
// ndjson mode write in large blocks straight to the stream, so that a large
// reply is never held a second time as one output text.
#include <string>
#include <string_view>
#include <variant>

#include "json/reply.hpp"

namespace torv {

class Output {
 public:
  Output(std::string text);  // NOLINT(google-explicit-constructor): most outputs are a text
  Output(const char* text) : Output(std::string(text)) {}

  // The reply written compact, then "\n".
  static Output json_reply(Reply reply);
  // The reply through the ndjson rule with `label` as its "type".
  static Output ndjson_reply(std::string_view label, Reply reply);

  // Hands the whole output to `sink` in blocks; false when the sink refused.
  bool write(const TextSink& sink) const;
  // The whole output as one text.
  std::string text() const;

 private:
  struct ReplyLine {
    Reply reply;
    std::string ndjson_label;
    bool ndjson = false;
  };
  explicit Output(ReplyLine line) : content_(std::move(line)) {}

  std::variant<std::string, ReplyLine> content_;
};

}  // namespace torv
