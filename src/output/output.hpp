#pragma once
// What a command hands main to print: a text, or a JSON value that main
// writes in large blocks straight to the stream as it is produced, so that a
// large reply or record is never held a second time as one output text.
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "json/reply.hpp"
#include "json/writer.hpp"

namespace torv {

class Output {
 public:
  Output(std::string text);  // NOLINT(google-explicit-constructor): most outputs are a text
  Output(const char* text) : Output(std::string(text)) {}

  // Writes one value; what it reads lives in the reply the output keeps.
  using ValueWrite = std::function<void(JsonWriter&)>;

  // The value written compact, then "\n".
  static Output json(SharedReply keep, ValueWrite write);
  // The value through the ndjson rule with `label` as its "type", then "\n".
  static Output ndjson(std::string_view label, SharedReply keep, ValueWrite write);
  // A reply as it came, in either form.
  static Output json_reply(SharedReply reply);
  static Output ndjson_reply(std::string_view label, SharedReply reply);

  // Hands the whole output to `sink` in blocks; false when the sink refused.
  bool write(const TextSink& sink) const;
  // The text of a text output; none for a written value.
  const std::string* as_text() const { return std::get_if<std::string>(&content_); }

 private:
  struct Value {
    SharedReply keep;
    ValueWrite write;
    std::string ndjson_label;
    bool ndjson = false;
  };
  explicit Output(Value value) : content_(std::move(value)) {}

  std::variant<std::string, Value> content_;
};

}  // namespace torv
