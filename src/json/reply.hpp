#pragma once
// The reply value: a service reply parsed in place, and its compact writer.
//
// `Reply` owns the body and a tape of 8-byte nodes over it: strings are
// unescaped inside the body and referenced by offset and length, numbers keep
// their text, arrays and objects know their member count and where they end.
// A reply costs its body plus about half of it again, and is never copied.
// `ReplyValue` is a cheap view of one node.
//
// Parsing accepts what `parse_json_limited` accepts (strict JSON, valid UTF-8,
// no byte-order mark, nesting at most `max_depth`, finite numbers). Writing
// follows the JSON writer's rules: keys in ascending byte order at every
// depth, the last of duplicate keys, integers exact up to 64 bits and larger
// ones as floats, shortest round-trip floats, the writer's string escapes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.hpp"

namespace torv {

class Reply;
class BlockWriter;

// One node of a reply. Valid while its reply lives.
class ReplyValue {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Integer, Float, String, Array, Object };

  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::Integer || kind() == Kind::Float; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  bool as_bool() const;
  // The decoded text of a string.
  std::string_view text() const;
  // An integer within 64 bits that is not negative ("-0" included).
  std::optional<std::uint64_t> as_non_negative_integer() const;
  // A number's value as a double.
  double as_double() const;
  // A number as the JSON writer writes it.
  std::string number_text() const;

  // Elements of an array; members of an object, duplicates included.
  std::size_t raw_size() const;
  bool empty() const { return raw_size() == 0; }
  // The member `key` of an object (the last one when repeated), or none when
  // this is not an object or lacks the key.
  std::optional<ReplyValue> find(std::string_view key) const;
  // The elements of an array in order; empty for anything else.
  std::vector<ReplyValue> elements() const;
  // The members of an object in the writer's order: ascending keys, the last
  // of duplicates.
  std::vector<std::pair<std::string_view, ReplyValue>> members() const;

  // The same value as a generic JSON value.
  Json to_json() const;

 private:
  friend class Reply;
  friend class ReplyWriter;
  friend void write_reply(ReplyValue value, BlockWriter& out);
  friend void write_ndjson_reply(std::string_view label, ReplyValue value, BlockWriter& out);
  ReplyValue(const Reply* reply, std::uint32_t index) : reply_(reply), index_(index) {}
  std::uint64_t node() const;
  std::uint32_t next() const;

  const Reply* reply_;
  std::uint32_t index_;
};

class Reply {
 public:
  // Parses `body` (taken over and unescaped in place); none when it is not
  // one JSON value by the rules above.
  static std::optional<Reply> parse(std::string body, std::size_t max_depth = kMaxJsonDepth);

  ReplyValue root() const { return ReplyValue(this, 0); }

  Reply(Reply&&) noexcept;
  Reply& operator=(Reply&&) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

 private:
  friend class ReplyValue;
  friend class ReplyWriter;
  friend class ReplyParser;
  struct FreeNodes {
    void operator()(std::uint64_t* nodes) const;
  };
  Reply() = default;

  std::string body_;
  std::unique_ptr<std::uint64_t[], FreeNodes> nodes_;
  std::size_t node_count_ = 0;
};

// Receives output text in blocks; false ends the writing.
using TextSink = std::function<bool(std::string_view)>;

// Collects text and hands it to a sink in large blocks.
class BlockWriter {
 public:
  explicit BlockWriter(TextSink sink);
  void put(std::string_view text);
  void put(char c) {
    if (used_ == kBlockSize) flush();
    buffer_[used_++] = c;
  }
  // Hands over what is left; false when the sink refused any block.
  bool finish();

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;
  void flush();
  TextSink sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

// Writes `value` compact by the JSON writer's rules.
void write_reply(ReplyValue value, BlockWriter& out);

// The ndjson rule on a reply: an object gets "type" set to `label`, anything
// else is wrapped as {"payload": value, "type": label}; then "\n". `label`
// must be valid UTF-8.
void write_ndjson_reply(std::string_view label, ReplyValue value, BlockWriter& out);

// The compact text of `value`, as one string.
std::string reply_text(ReplyValue value);

}  // namespace torv
