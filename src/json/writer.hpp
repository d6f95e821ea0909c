#pragma once
// The one JSON output writer: text goes out in large blocks, service data is
// copied straight from its parsed reply, and the client's own records are
// written member by member as they are produced, so that nothing is built
// twice on the way to the stream.
//
// Rules, the same for every value written:
// - strings get the writer's escapes (quote, backslash, \b \f \n \r \t, other
//   controls as \u00XX, everything else as it is);
// - reply objects have their keys in ascending byte order at every depth, the
//   last of duplicate keys kept; client records keep their declared order
//   unless the writer sorts (ndjson);
// - ndjson: the outermost value, when an object, gets "type" set to the label
//   (replacing a "type" it held); any other value is wrapped as
//   {"payload": value, "type": label}. The writer is the one place of this
//   rule, in either of two key orders: sorted (every object sorted, "type" at
//   its sorted place) or type first, for records of declared order ("type",
//   then the members in declared order, as the client's fixed records and the
//   error object have them). Reply values, overlays and non-objects follow
//   the sorted rule in either.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/reply.hpp"

namespace torv {

// Receives output text in blocks; false ends the writing.
using TextSink = std::function<bool(std::string_view)>;

// Everything `write(sink)` hands its sink, as one text.
template <class Write>
std::string collected_text(Write&& write) {
  std::string text;
  write(TextSink([&text](std::string_view block) {
    text.append(block);
    return true;
  }));
  return text;
}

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

// The writer's string escapes applied to `text` (which must be valid UTF-8),
// handed to `put` in runs; the quotes are not included.
template <class Put>
void put_escaped_json(std::string_view text, Put&& put) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    if (i > run) put(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': put(std::string_view("\\\"")); break;
      case '\\': put(std::string_view("\\\\")); break;
      case '\b': put(std::string_view("\\b")); break;
      case '\f': put(std::string_view("\\f")); break;
      case '\n': put(std::string_view("\\n")); break;
      case '\r': put(std::string_view("\\r")); break;
      case '\t': put(std::string_view("\\t")); break;
      default: {
        const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        put(std::string_view(code, sizeof code));
      }
    }
  }
  if (run < text.size()) put(text.substr(run));
}

// A non-owning reference to a callable; valid while the callable lives.
template <class Signature>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>)
  FunctionRef(F&& f)  // NOLINT(google-explicit-constructor): binds lambdas in member lists
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
        }) {}
  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

enum class KeyOrder { Declared, Sorted };
enum class NdjsonOrder { Sorted, TypeFirst };

class JsonWriter {
 public:
  // One member of a client record: its key and how to write its value. A
  // member without a writer, in an overlay, removes the key.
  struct Member {
    std::string_view key;
    std::optional<FunctionRef<void(JsonWriter&)>> write;
  };

  // Plain JSON: records in their declared order.
  explicit JsonWriter(BlockWriter& out);
  // The ndjson rule with `label` as the "type", in the given key order
  // (type first reaches only records: objects written member by member).
  JsonWriter(BlockWriter& out, std::string_view ndjson_label, NdjsonOrder order = NdjsonOrder::Sorted);

  // Scalars. Texts must be valid UTF-8: a reply's are, and the client's own
  // went out in a JSON request body first or are ASCII.
  void null();
  void boolean(bool value);
  void number(std::uint64_t value);
  // A float; non-finite values as null.
  void number(double value);
  void string(std::string_view text);
  void optional_string(const std::optional<std::string>& text);
  void value(ReplyValue value);
  // Text put as it is, unchecked: the caller guarantees it is one whole JSON
  // value as this writer would write it (compact, valid UTF-8, the writer's
  // escapes, no line end), written as a member's or an element's value, not
  // as the outermost value of an ndjson writer, which would miss the rule.
  void raw(std::string_view json_text) { out_.put(json_text); }

  // A client record: its members in declared order, or sorted by key when
  // this writer sorts.
  void object(std::initializer_list<Member> members);
  void object(const std::vector<Member>& members);
  // A reply object with members replaced, added or removed; always sorted.
  // With no base, only the members.
  void overlay(std::optional<ReplyValue> base, const std::vector<Member>& members);

  // An array of `each(writer, element)` over a range.
  template <class Range, class Each>
  void array(const Range& range, Each&& each) {
    begin_nested();
    out_.put('[');
    bool first = true;
    for (const auto& element : range) {
      if (!first) out_.put(',');
      first = false;
      each(*this, element);
    }
    out_.put(']');
    end_nested();
  }
  // An array whose elements `produce(writer, next_element)` writes, calling
  // next_element() before each one.
  template <class Produce>
  void array_by(Produce&& produce) {
    begin_nested();
    out_.put('[');
    bool first = true;
    const auto next_element = [&] {
      if (!first) out_.put(',');
      first = false;
    };
    produce(*this, next_element);
    out_.put(']');
    end_nested();
  }
  void string_array(const std::vector<std::string>& texts);

 private:
  void begin_nested() { ++depth_; }
  void end_nested() { --depth_; }
  bool at_ndjson_top() const { return ndjson_label_ && depth_ == 0; }
  void put_key(std::string_view key);
  void write_members(std::optional<ReplyValue> base, const Member* first, std::size_t count, KeyOrder order);
  void write_payload_wrapped(FunctionRef<void(JsonWriter&)> write);

  BlockWriter& out_;
  ReplyWriter reply_out_;
  std::optional<std::string_view> ndjson_label_;
  KeyOrder order_ = KeyOrder::Declared;
  std::size_t depth_ = 0;
};

}  // namespace torv
