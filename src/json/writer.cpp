/*
 * Implements block output and the JSON writer. `BlockWriter` gathers puts into one fixed block and
 * hands full blocks to the sink; after the sink refuses once, nothing more reaches it.
 * `JsonWriter` puts scalars directly, hands reply values to its `ReplyWriter` and sends every
 * object through `write_members`, which merges sorted client members with the ordered members of a
 * reply base. `depth_` counts the open containers, so the ndjson rule, either a "type" member or a
 * payload wrapper, applies only to the outermost value.
 */
#include "json/writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace torv {

// ---- blocks

// The buffer is left uninitialised: a small output touches only the pages it
// uses.
BlockWriter::BlockWriter(TextSink sink)
    : sink_(std::move(sink)), buffer_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {}

void BlockWriter::put(std::string_view text) {
  // Written as a subtraction so that `used_ + text.size()` cannot overflow.
  if (text.size() <= kBlockSize - used_) {
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
    return;
  }
  flush();
  // Text too large for a block goes straight to the sink unsplit; the flush above keeps the output
  // in order.
  if (text.size() < kBlockSize) {
    std::memcpy(buffer_.get(), text.data(), text.size());
    used_ = text.size();
  } else if (ok_) {
    ok_ = sink_(text);
  }
}

void BlockWriter::flush() {
  // `used_` is reset even after a refusal, so later puts keep filling the buffer and are
  // discarded.
  if (used_ > 0 && ok_) ok_ = sink_(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

bool BlockWriter::finish() {
  flush();
  return ok_;
}

// ---- values

JsonWriter::JsonWriter(BlockWriter& out) : out_(out), reply_out_(out) {}

JsonWriter::JsonWriter(BlockWriter& out, std::string_view ndjson_label, NdjsonOrder order)
    : out_(out),
      reply_out_(out),
      ndjson_label_(ndjson_label),
      order_(order == NdjsonOrder::Sorted ? KeyOrder::Sorted : KeyOrder::Declared) {}

void JsonWriter::null() { out_.put("null"); }

void JsonWriter::boolean(bool value) { out_.put(value ? std::string_view("true") : std::string_view("false")); }

void JsonWriter::number(std::uint64_t value) {
  // A 64-bit integer has at most 20 digits.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonWriter::number(double value) {
  if (!std::isfinite(value)) return null();
  out_.put(format_json_double(value));
}

void JsonWriter::string(std::string_view text) {
  out_.put('"');
  put_escaped_json(text, [this](std::string_view run) { out_.put(run); });
  out_.put('"');
}

void JsonWriter::optional_string(const std::optional<std::string>& text) {
  if (text) string(*text);
  else null();
}

void JsonWriter::string_array(const std::vector<std::string>& texts) {
  array(texts, [](JsonWriter& w, const std::string& text) { w.string(text); });
}

void JsonWriter::value(ReplyValue value) {
  if (at_ndjson_top()) {
    // An object gets "type" merged in as a base with no client members; anything else is written
    // again inside the wrapper, where the depth is one and the plain path is taken.
    if (value.is_object()) return write_members(value, nullptr, 0, KeyOrder::Sorted);
    return write_payload_wrapped([value](JsonWriter& w) { w.value(value); });
  }
  reply_out_.write(value);
}

// ---- objects

void JsonWriter::object(std::initializer_list<Member> members) {
  write_members(std::nullopt, members.begin(), members.size(), order_);
}

void JsonWriter::object(const std::vector<Member>& members) {
  write_members(std::nullopt, members.data(), members.size(), order_);
}

void JsonWriter::overlay(std::optional<ReplyValue> base, const std::vector<Member>& members) {
  write_members(base, members.data(), members.size(), KeyOrder::Sorted);
}

namespace {

using Member = JsonWriter::Member;

// The members sorted by key, the last of equal keys kept.
void sort_members(std::vector<Member>& members) {
  // Insertion sort: records have a handful of members, and it is stable.
  for (std::size_t i = 1; i < members.size(); ++i) {
    // Strict `<` never moves equal keys past each other, so among duplicates the declared order
    // survives for the pass below, e.g. b1,a,b2 becomes a,b1,b2.
    for (std::size_t j = i; j > 0 && members[j].key < members[j - 1].key; --j) std::swap(members[j], members[j - 1]);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Skips a member whose next neighbour has the same key, keeping only the last of each run:
    // a,b1,b2 becomes a,b2.
    if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
    members[kept++] = members[i];
  }
  members.resize(kept);
}

}  // namespace

void JsonWriter::put_key(std::string_view key) {
  string(key);
  out_.put(':');
}

void JsonWriter::write_members(std::optional<ReplyValue> base, const Member* first, std::size_t count, KeyOrder order) {
  // The ndjson "type" takes the place of a "type" among the members or the
  // base: first in a record of declared order, else at its sorted place.
  const bool with_type = at_ndjson_top();
  const auto write_type = [this](JsonWriter& w) { w.string(*ndjson_label_); };
  // `with_type` must be read before this, because from here on `at_ndjson_top` is false for the
  // member values.
  begin_nested();
  out_.put('{');
  bool comma = false;
  const auto put_member = [&](std::string_view key, FunctionRef<void(JsonWriter&)> write) {
    if (comma) out_.put(',');
    comma = true;
    put_key(key);
    write(*this);
  };

  // Declared order with no base is written straight through, with no copy or sort; the label comes
  // first and any client "type" is dropped in its favour.
  if (!base && order == KeyOrder::Declared) {
    if (with_type) put_member("type", write_type);
    for (const Member* m = first; m != first + count; ++m) {
      if (m->write && !(with_type && m->key == "type")) put_member(m->key, *m->write);
    }
    out_.put('}');
    end_nested();
    return;
  }

  std::vector<Member> members(first, first + count);
  // Pushed last, the label member survives as the last of equal keys and so replaces a client
  // "type".
  if (with_type) members.push_back({"type", write_type});
  sort_members(members);

  std::vector<ReplyWriter::Member> base_members;
  if (base) ReplyWriter::ordered_members(*base, base_members);

  std::size_t b = 0, m = 0;
  while (b < base_members.size() || m < members.size()) {
    // Both lists are ascending; a base member goes out when the client members are used up or its
    // key is smaller, keeping the merged output sorted.
    if (m == members.size() || (b < base_members.size() && base_members[b].key < members[m].key)) {
      if (comma) out_.put(',');
      comma = true;
      reply_out_.write(ReplyWriter::member_key(*base, base_members[b]));
      out_.put(':');
      reply_out_.write(ReplyWriter::member_value(*base, base_members[b]));
      ++b;
      continue;
    }
    // On an equal key the client member wins; one without a writer writes nothing, which removes
    // the key.
    if (b < base_members.size() && base_members[b].key == members[m].key) ++b;  // replaced or removed
    if (members[m].write) put_member(members[m].key, *members[m].write);
    ++m;
  }
  out_.put('}');
  end_nested();
}

void JsonWriter::write_payload_wrapped(FunctionRef<void(JsonWriter&)> write) {
  // The payload is written one level down, so an object payload gets no "type" of its own;
  // "payload" before "type" is the sorted key order.
  out_.put("{\"payload\":");
  begin_nested();
  write(*this);
  end_nested();
  out_.put(",\"type\":");
  string(*ndjson_label_);
  out_.put('}');
}

}  // namespace torv
