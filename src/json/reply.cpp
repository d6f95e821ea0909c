#include "json/reply.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/utf8.hpp"
#include "json/writer.hpp"

namespace torv {
namespace {

// A node: the tag in bits 0-3, field a in bits 4-33, field b in bits 34-63.
//   strings: a = offset of the text in the body, b = its length
//   numbers: a = offset of the number's text, b = its length; a float is
//            followed by one more node holding the double's bits
//   arrays and objects: a = elements (members), b = index past the last
//            node inside
enum Tag : std::uint64_t {
  kNull,
  kFalse,
  kTrue,
  kInteger,        // fits 64 bits, written as its text
  kFloat,          // a fraction, an exponent, or an integer beyond 64 bits
  kRawString,      // held no escape: its text between the quotes is the body's
  kEscapedString,  // unescaped in place
  kArray,
  kObject,
};

constexpr std::uint64_t kFieldMax = (std::uint64_t{1} << 30) - 1;

constexpr std::uint64_t make_node(Tag tag, std::uint64_t a, std::uint64_t b) { return tag | a << 4 | b << 34; }
constexpr Tag tag_of(std::uint64_t node) { return static_cast<Tag>(node & 0xF); }
constexpr std::uint32_t field_a(std::uint64_t node) { return static_cast<std::uint32_t>((node >> 4) & kFieldMax); }
constexpr std::uint32_t field_b(std::uint64_t node) { return static_cast<std::uint32_t>(node >> 34); }

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the valid UTF-8 sequence at `p` (lead byte 0x80 or above), or 0.
int utf8_sequence_length(const char* p, const char* end) {
  const int length = utf8_sequence_at(std::string_view(p, static_cast<std::size_t>(end - p)), 0);
  return length > 0 ? length : 0;
}

// The first byte from `p` that ends a plain run inside a string: a quote, a
// backslash, a control character or a non-ASCII byte; `end` when none.
char* scan_plain(char* p, char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compare: bytes from 0x80 up count as negative, so below 0x20.
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                     _mm_cmplt_epi8(bytes, space));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
    ++p;
  }
  return p;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at `p` as a number, or -1.
long hex4(const char* p) {
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

char* put_utf8(char* w, std::uint32_t cp) {
  if (cp < 0x80) {
    *w++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *w++ = static_cast<char>(0xC0 | (cp >> 6));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (cp >> 12));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (cp >> 18));
    *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return w;
}

// Whether an integer's text (no fraction, no exponent) fits 64 bits: signed
// when negative, unsigned otherwise.
bool fits_64_bits(std::string_view text) {
  const bool negative = text.front() == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
  return digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
}

// The nearest double; numbers beyond the range give an infinity, tiny ones
// zero or a subnormal, like strtod.
double to_double(std::string_view text) {
  double value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc{}) return value;
  return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace

// ---- parsing

class ReplyParser {
 public:
  ReplyParser(Reply& reply, std::size_t max_depth)
      : reply_(reply), base_(reply.body_.data()), p_(base_), end_(base_ + reply.body_.size()), max_depth_(max_depth) {}

  bool run() {
    if (!reserve(reply_.body_.size() / 4 + 16)) return false;
    if (!value(0)) return false;
    skip_white_space();
    // Anything after the value, a NUL byte included, makes the text not JSON.
    return p_ == end_;
  }

 private:
  // Running out of memory is not a reason to call the text not JSON: it is
  // reported as what it is.
  bool reserve(std::size_t capacity) {
    void* grown = std::realloc(reply_.nodes_.get(), capacity * sizeof(std::uint64_t));
    if (grown == nullptr) throw std::bad_alloc();
    (void)reply_.nodes_.release();
    reply_.nodes_.reset(static_cast<std::uint64_t*>(grown));
    capacity_ = capacity;
    return true;
  }

  bool push(std::uint64_t node) {
    // realloc keeps a large tape in place (the kernel remaps its pages), so
    // growing never holds two copies.
    if (reply_.node_count_ == capacity_ && !reserve(capacity_ + capacity_ / 2)) return false;
    reply_.nodes_[reply_.node_count_++] = node;
    return true;
  }

  std::uint64_t offset(const char* p) const { return static_cast<std::uint64_t>(p - base_); }

  void skip_white_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool value(std::size_t depth) {
    skip_white_space();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string();
      case 't': return literal("true", kTrue);
      case 'f': return literal("false", kFalse);
      case 'n': return literal("null", kNull);
      default: return number();
    }
  }

  bool literal(std::string_view word, Tag tag) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
      return false;
    p_ += word.size();
    return push(make_node(tag, 0, 0));
  }

  // After a member or element: true at the closing bracket, false for
  // anything but a comma.
  bool at_close(char close, bool& failed) {
    skip_white_space();
    if (p_ == end_) return failed = true;
    const char c = *p_++;
    if (c == close) return true;
    failed = c != ',';
    return failed;
  }

  bool array(std::size_t depth) {
    if (depth > max_depth_) return false;
    ++p_;
    const std::size_t at = reply_.node_count_;
    if (!push(0)) return false;
    std::uint64_t count = 0;
    skip_white_space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
    } else {
      bool failed = false;
      do {
        if (!value(depth)) return false;
        ++count;
      } while (!at_close(']', failed));
      if (failed) return false;
    }
    reply_.nodes_[at] = make_node(kArray, count, reply_.node_count_);
    return true;
  }

  bool object(std::size_t depth) {
    if (depth > max_depth_) return false;
    ++p_;
    const std::size_t at = reply_.node_count_;
    if (!push(0)) return false;
    std::uint64_t count = 0;
    skip_white_space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
    } else {
      bool failed = false;
      do {
        skip_white_space();
        if (p_ == end_ || *p_ != '"' || !string()) return false;
        skip_white_space();
        if (p_ == end_ || *p_++ != ':') return false;
        if (!value(depth)) return false;
        ++count;
      } while (!at_close('}', failed));
      if (failed) return false;
    }
    reply_.nodes_[at] = make_node(kObject, count, reply_.node_count_);
    return true;
  }

  bool string() {
    char* const start = ++p_;
    for (;;) {
      p_ = scan_plain(p_, end_);
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        const bool pushed = push(make_node(kRawString, offset(start), static_cast<std::uint64_t>(p_ - start)));
        ++p_;
        return pushed;
      }
      if (c == '\\') return escaped_string(start);
      if (c < 0x20) return false;
      const int length = utf8_sequence_length(p_, end_);
      if (length == 0) return false;
      p_ += length;
    }
  }

  // The rest of a string from its first escape: unescaped text goes to `w`,
  // which never passes the read position since no escape grows.
  bool escaped_string(char* start) {
    char* w = p_;
    for (;;) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return push(make_node(kEscapedString, offset(start), static_cast<std::uint64_t>(w - start)));
      }
      if (c == '\\') {
        if (!unescape(w)) return false;
      } else if (c < 0x20) {
        return false;
      } else {
        const int length = utf8_sequence_length(p_, end_);
        if (length == 0) return false;
        std::memmove(w, p_, static_cast<std::size_t>(length));
        w += length;
        p_ += length;
      }
      char* const run_end = scan_plain(p_, end_);
      if (run_end == end_) return false;
      std::memmove(w, p_, static_cast<std::size_t>(run_end - p_));
      w += run_end - p_;
      p_ = run_end;
    }
  }

  // One escape at the read position, written at `w`. A high surrogate must be
  // followed by an escaped low one; a lone surrogate is refused.
  bool unescape(char*& w) {
    if (end_ - p_ < 2) return false;
    char plain = 0;
    switch (p_[1]) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': return unescape_code_point(w);
      default: return false;
    }
    *w++ = plain;
    p_ += 2;
    return true;
  }

  bool unescape_code_point(char*& w) {
    if (end_ - p_ < 6) return false;
    long cp = hex4(p_ + 2);
    if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
    p_ += 6;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u') return false;
      const long low = hex4(p_ + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      p_ += 6;
    }
    w = put_utf8(w, static_cast<std::uint32_t>(cp));
    return true;
  }

  bool digits() {
    const char* first = p_;
    while (p_ < end_ && is_digit(*p_)) ++p_;
    return p_ != first;
  }

  bool number() {
    char* const start = p_;
    if (*p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      digits();
    } else {
      return false;
    }
    bool integral = true;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
      integral = false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
      integral = false;
    }
    const std::string_view text(start, static_cast<std::size_t>(p_ - start));
    if (integral && fits_64_bits(text)) return push(make_node(kInteger, offset(start), text.size()));
    const double value = to_double(text);
    if (!std::isfinite(value)) return false;
    return push(make_node(kFloat, offset(start), text.size())) && push(std::bit_cast<std::uint64_t>(value));
  }

  Reply& reply_;
  char* const base_;
  char* p_;
  char* const end_;
  const std::size_t max_depth_;
  std::size_t capacity_ = 0;
};

void Reply::FreeNodes::operator()(std::uint64_t* nodes) const { std::free(nodes); }

Reply::Reply(Reply&&) noexcept = default;
Reply& Reply::operator=(Reply&&) noexcept = default;
Reply::~Reply() = default;

std::optional<Reply> Reply::parse(std::string body, std::size_t max_depth) {
  // Offsets are 30 bits; the transport caps bodies far below that.
  if (body.size() > kFieldMax) return std::nullopt;
  if (body.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  Reply reply;
  reply.body_ = std::move(body);
  if (!ReplyParser(reply, max_depth).run()) return std::nullopt;
  return reply;
}

// ---- reading

std::uint64_t ReplyValue::node() const { return reply_->nodes_[index_]; }

std::uint32_t ReplyValue::next() const {
  const std::uint64_t n = node();
  switch (tag_of(n)) {
    case kFloat: return index_ + 2;
    case kArray:
    case kObject: return field_b(n);
    default: return index_ + 1;
  }
}

ReplyValue::Kind ReplyValue::kind() const {
  switch (tag_of(node())) {
    case kNull: return Kind::Null;
    case kFalse:
    case kTrue: return Kind::Bool;
    case kInteger: return Kind::Integer;
    case kFloat: return Kind::Float;
    case kRawString:
    case kEscapedString: return Kind::String;
    case kArray: return Kind::Array;
    default: return Kind::Object;
  }
}

bool ReplyValue::as_bool() const { return tag_of(node()) == kTrue; }

std::string_view ReplyValue::text() const {
  const std::uint64_t n = node();
  return std::string_view(reply_->body_).substr(field_a(n), field_b(n));
}

std::optional<std::uint64_t> ReplyValue::as_non_negative_integer() const {
  if (tag_of(node()) != kInteger) return std::nullopt;
  const std::string_view digits = integer_text(text());
  std::uint64_t value = 0;
  if (digits.front() == '-') return std::nullopt;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

double ReplyValue::as_double() const {
  switch (tag_of(node())) {
    case kFloat: return std::bit_cast<double>(reply_->nodes_[index_ + 1]);
    case kInteger: {
      const std::string_view digits = text();
      if (digits.front() == '-') {
        std::int64_t value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return static_cast<double>(value);
      }
      std::uint64_t value = 0;
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
      return static_cast<double>(value);
    }
    default: return 0;
  }
}

std::string ReplyValue::number_text() const {
  if (tag_of(node()) == kFloat) return format_json_double(as_double());
  return std::string(integer_text(text()));
}

std::size_t ReplyValue::raw_size() const {
  const std::uint64_t n = node();
  return tag_of(n) == kArray || tag_of(n) == kObject ? field_a(n) : 0;
}

std::optional<ReplyValue> ReplyValue::find(std::string_view key) const {
  if (!is_object()) return std::nullopt;
  std::optional<ReplyValue> found;
  const std::uint32_t end = field_b(node());
  for (std::uint32_t i = index_ + 1; i < end;) {
    const ReplyValue member(reply_, i + 1);
    if (ReplyValue(reply_, i).text() == key) found = member;
    i = member.next();
  }
  return found;
}

ReplyElements ReplyValue::elements() const {
  if (!is_array()) return {};
  return ReplyElements(reply_, index_ + 1, field_b(node()));
}

// ---- writing

namespace {

using Member = ReplyWriter::Member;

// Sorts the members by key bytes and keeps the last of each key, unless they
// already run in strictly ascending order (the common case).
void order_members(std::vector<Member>& members) {
  bool strictly_ascending = true;
  for (std::size_t i = 1; i < members.size() && strictly_ascending; ++i)
    strictly_ascending = members[i - 1].key < members[i].key;
  if (strictly_ascending) return;
  // Equal keys stay in their order of arrival, so the last one is the last.
  std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
    const int order = a.key.compare(b.key);
    return order < 0 || (order == 0 && a.key_index < b.key_index);
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
    members[kept++] = members[i];
  }
  members.resize(kept);
}

std::string_view slice(std::string_view body, std::uint64_t n) { return body.substr(field_a(n), field_b(n)); }

}  // namespace

void ReplyWriter::ordered_members(ReplyValue object, std::vector<Member>& members) {
  members.clear();
  if (!object.is_object()) return;
  const std::uint32_t end = field_b(object.node());
  for (std::uint32_t i = object.index_ + 1; i < end;) {
    members.push_back({ReplyValue(object.reply_, i).text(), i});
    i = ReplyValue(object.reply_, i + 1).next();
  }
  order_members(members);
}

void ReplyWriter::value_node(const Reply& reply, std::uint32_t index, std::size_t depth) {
  const std::uint64_t n = reply.nodes_[index];
  switch (tag_of(n)) {
    case kNull: out_.put("null"); return;
    case kFalse: out_.put("false"); return;
    case kTrue: out_.put("true"); return;
    case kInteger: out_.put(integer_text(slice(reply.body_, n))); return;
    case kFloat: out_.put(ReplyValue(&reply, index).number_text()); return;
    case kRawString: out_.put(std::string_view(reply.body_).substr(field_a(n) - 1, field_b(n) + 2)); return;
    case kEscapedString: escaped(slice(reply.body_, n)); return;
    case kArray: array(reply, index, n, depth); return;
    default: object(reply, index, depth); return;
  }
}

void ReplyWriter::escaped(std::string_view text) {
  out_.put('"');
  put_escaped_json(text, [this](std::string_view run) { out_.put(run); });
  out_.put('"');
}

void ReplyWriter::array(const Reply& reply, std::uint32_t index, std::uint64_t n, std::size_t depth) {
  out_.put('[');
  const std::uint32_t end = field_b(n);
  for (std::uint32_t i = index + 1; i < end;) {
    if (i != index + 1) out_.put(',');
    value_node(reply, i, depth + 1);
    i = ReplyValue(&reply, i).next();
  }
  out_.put(']');
}

void ReplyWriter::object(const Reply& reply, std::uint32_t index, std::size_t depth) {
  if (scratch_.size() <= depth) scratch_.resize(depth + 1);
  std::vector<Member>& members = scratch_[depth];
  ordered_members(ReplyValue(&reply, index), members);
  out_.put('{');
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out_.put(',');
    value_node(reply, members[i].key_index, depth + 1);
    out_.put(':');
    value_node(reply, members[i].key_index + 1, depth + 1);
  }
  out_.put('}');
}

std::string_view integer_text(std::string_view digits) { return digits == "-0" ? std::string_view("0") : digits; }

}  // namespace torv
