#pragma once
// The reply value: a service reply parsed in place, and its compact writer.
//
// `Reply` owns the body and a tape of 32-bit words over it, one to three a
// value: strings are unescaped inside the body and referenced by offset and
// length, numbers keep their text, arrays and objects know their member count
// and where they end. No value takes more words than it has bytes, and the
// tape grows without copying. A reply is never copied. `ReplyValue` is a
// cheap view of one value.
//
// Parsing accepts what `parse_json_limited` accepts (strict JSON, valid UTF-8,
// no byte-order mark, nesting at most `max_depth`, finite numbers). Writing
// follows the JSON writer's rules: keys in ascending byte order at every
// depth, the last of duplicate keys, integers exact up to 64 bits and larger
// ones as floats, shortest round-trip floats, the writer's string escapes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/growth.hpp"
#include "json/json.hpp"

namespace torv {

class Reply;
class JsonWriter;
class ReplyElements;
class ReplyWriter;
class BlockWriter;

// One value of a reply. Valid while its reply lives.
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
  // The elements of an array in order, walked in place; empty for anything
  // else.
  ReplyElements elements() const;

 private:
  friend class Reply;
  friend class JsonWriter;
  friend class ReplyElements;
  friend class ReplyWriter;
  ReplyValue(const Reply* reply, std::uint32_t index) : reply_(reply), index_(index) {}
  // The value's first word.
  std::uint32_t head() const;
  // The word after this value.
  std::uint32_t next() const;
  std::uint32_t end_index() const;
  // The word after the last value inside a container.
  std::uint32_t inside_end() const;
  // The text of a number or a string in the body; empty for anything else.
  std::string_view span() const;
  // The same, for a value known to be a string, or a number.
  std::string_view string_span() const;
  std::string_view number_span() const;

  const Reply* reply_;
  std::uint32_t index_;
};

// The elements of an array as a forward range; nothing is copied.
class ReplyElements {
 public:
  class iterator {
   public:
    using value_type = ReplyValue;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const Reply* reply, std::uint32_t index) : reply_(reply), index_(index) {}
    ReplyValue operator*() const { return ReplyValue(reply_, index_); }
    iterator& operator++() {
      index_ = ReplyValue(reply_, index_).next();
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return index_ == other.index_; }

   private:
    const Reply* reply_ = nullptr;
    std::uint32_t index_ = 0;
  };

  ReplyElements() = default;
  ReplyElements(const Reply* reply, std::uint32_t first, std::uint32_t end) : begin_(reply, first), end_(reply, end) {}
  iterator begin() const { return begin_; }
  iterator end() const { return end_; }

 private:
  iterator begin_{};
  iterator end_{};
};

class Reply {
 public:
  // Parses `body` (taken over and unescaped in place); none when it is not
  // one JSON value by the rules above. Throws std::bad_alloc when the nodes
  // cannot be had.
  static std::optional<Reply> parse(std::string body, std::size_t max_depth = kMaxJsonDepth);

  ReplyValue root() const { return ReplyValue(this, 0); }

  Reply(Reply&&) noexcept;
  Reply& operator=(Reply&&) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

 private:
  friend class ReplyValue;
  friend class JsonWriter;
  friend class ReplyParser;
  friend class ReplyWriter;
  Reply() = default;
  const std::uint32_t* words() const { return static_cast<const std::uint32_t*>(tape_.data()); }

  std::string body_;
  GrowingBytes tape_;
  std::size_t word_count_ = 0;
};

// Writes reply values compact: keys in ascending byte order at every depth,
// the last of duplicate keys, strings without escapes copied as they came.
// The member orderings it needs are kept between values, one per depth.
class ReplyWriter {
 public:
  struct Member {
    std::string_view key;
    std::uint32_t key_index;  // the value follows the key's two words
  };

  explicit ReplyWriter(BlockWriter& out) : out_(out) {}
  void write(ReplyValue value) { value_node(*value.reply_, value.index_, 0); }
  // The members of an object in writing order, in `members`.
  static void ordered_members(ReplyValue object, std::vector<Member>& members);
  static ReplyValue member_value(ReplyValue object, const Member& member) {
    return ReplyValue(object.reply_, member.key_index + 2);
  }
  static ReplyValue member_key(ReplyValue object, const Member& member) {
    return ReplyValue(object.reply_, member.key_index);
  }

 private:
  void value_node(const Reply& reply, std::uint32_t index, std::size_t depth);
  void array(const Reply& reply, std::uint32_t index, std::size_t depth);
  void object(const Reply& reply, std::uint32_t index, std::size_t depth);
  void escaped(std::string_view text);

  BlockWriter& out_;
  // By depth. A deque, so that growing it for a deeper object keeps the
  // buffers of the outer ones in place.
  std::deque<std::vector<Member>> scratch_;
};

// A reply shared by the values and records that read it, so that it stays at
// one place for as long as any of them lives.
using SharedReply = std::shared_ptr<const Reply>;

// The text of an integer as the writer writes it: "-0" is written "0".
std::string_view integer_text(std::string_view digits);

}  // namespace torv
