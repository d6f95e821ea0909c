#include "output/output.hpp"

#include <utility>

namespace torv {

Output::Output(std::string text) : content_(std::move(text)) {}

Output Output::json_reply(Reply reply) { return Output(ReplyLine{std::move(reply), {}, false}); }

Output Output::ndjson_reply(std::string_view label, Reply reply) {
  return Output(ReplyLine{std::move(reply), std::string(label), true});
}

bool Output::write(const TextSink& sink) const {
  if (const auto* text = std::get_if<std::string>(&content_)) return sink(*text);
  const auto& line = std::get<ReplyLine>(content_);
  BlockWriter out(sink);
  if (line.ndjson) {
    write_ndjson_reply(line.ndjson_label, line.reply.root(), out);
  } else {
    write_reply(line.reply.root(), out);
    out.put('\n');
  }
  return out.finish();
}

std::string Output::text() const {
  std::string whole;
  write([&](std::string_view block) {
    whole.append(block);
    return true;
  });
  return whole;
}

}  // namespace torv
