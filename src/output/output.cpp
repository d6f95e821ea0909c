/*
 * Makes an Output from a text or from a value writer plus the reply it reads, and streams it: a
 * text reaches the sink in one call, a value goes through a JsonWriter, plain or ndjson-labelled,
 * into a BlockWriter, then a newline.
 */
#include "output/output.hpp"

#include <utility>

namespace torv {

Output::Output(std::string text) : content_(std::move(text)) {}

Output Output::json(SharedReply keep, ValueWrite write) {
  return Output(Value{std::move(keep), std::move(write), {}, false});
}

Output Output::ndjson(std::string_view label, SharedReply keep, ValueWrite write) {
  return Output(Value{std::move(keep), std::move(write), std::string(label), true});
}

Output Output::json_reply(SharedReply reply) {
  // Read before `reply` is moved into the output, which then keeps the reply alive for the
  // captured root.
  const ReplyValue root = reply->root();
  return json(std::move(reply), [root](JsonWriter& w) { w.value(root); });
}

Output Output::ndjson_reply(std::string_view label, SharedReply reply) {
  const ReplyValue root = reply->root();
  return ndjson(label, std::move(reply), [root](JsonWriter& w) { w.value(root); });
}

bool Output::write(const TextSink& sink) const {
  if (const auto* text = std::get_if<std::string>(&content_)) return sink(*text);
  const auto& value = std::get<Value>(content_);
  BlockWriter out(sink);
  if (value.ndjson) {
    JsonWriter writer(out, value.ndjson_label);
    value.write(writer);
  } else {
    JsonWriter writer(out);
    value.write(writer);
  }
  out.put('\n');
  return out.finish();
}

}  // namespace torv
