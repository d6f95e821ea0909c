#include "json/reply.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/growth.hpp"
#include "json/utf8.hpp"
#include "json/writer.hpp"

namespace torv {
namespace {

// The tape is a run of 32-bit words. A value starts with a head word: the tag
// in bits 0-3 and a field in bits 4-31. What follows the head:
//   null, false, true: nothing (field 0)
//   one-digit integers: nothing; the field is the offset of the digit
//   other integers, strings: the text's length; the field is its offset
//   floats: the double's bits in two words; the field is the text's offset,
//           whose end is found again by reading it
//   arrays and objects: the values inside, then, when they hold two or more,
//             a word with their number; the field is the container's words,
//             head and count included, so the word after it is found at
//             once. One of none or one value needs no count: its words tell
//             which.
// So a value never takes more words than it has bytes of text, and a list
// costs at most three times its text, its commas counted: one-digit numbers
// twice, arrays nested in arrays twice (a head word for two brackets), floats
// three times.
enum Tag : std::uint32_t {
  kNull,
  kFalse,
  kTrue,
  kInteger,        // fits 64 bits, written as its text
  kFloat,          // a fraction, an exponent, or an integer beyond 64 bits
  kRawString,      // held no escape: its text between the quotes is the body's
  kEscapedString,  // unescaped in place
  kDigit,          // an integer of one digit
  // The containers come last, so that telling one is a single comparison.
  kArray,
  kObject,
  kShortArray,   // an array of no element or one, without a count
  kShortObject,  // an object of no member or one, without a count
};

// Offsets are 28 bits: the transport caps bodies at 256 MiB. A container's
// word count fits as well: no value takes more than three words for every
// four bytes of its text (a float and its comma).
constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 28;

constexpr std::uint32_t make_head(Tag tag, std::uint64_t field) { return tag | static_cast<std::uint32_t>(field << 4); }
constexpr Tag tag_of(std::uint32_t head) { return static_cast<Tag>(head & 0xF); }
constexpr std::uint32_t field_of(std::uint32_t head) { return head >> 4; }

// Words of a value's head and what follows it, by tag; for a container, the
// words before its first value.
constexpr std::array<std::uint32_t, 12> kHeadWords = {1, 1, 1, 2, 3, 2, 2, 1, 1, 1, 1, 1};
constexpr bool is_container(Tag tag) { return tag >= kArray; }
constexpr bool is_counted(Tag tag) { return tag == kArray || tag == kObject; }
constexpr bool is_string_tag(Tag tag) { return tag == kRawString || tag == kEscapedString; }

constexpr bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The length of the number text at `p`, already checked when parsing: a
// number is followed by white space, a comma, a bracket or the end, none of
// which can be part of it.
std::size_t number_length(const char* p, const char* end) {
  const char* q = p;
  while (q < end && (is_digit(*q) || *q == '-' || *q == '+' || *q == '.' || *q == 'e' || *q == 'E')) ++q;
  return static_cast<std::size_t>(q - p);
}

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
    // Room for the common shapes at once: a list of one-digit numbers or of
    // nested arrays needs this much, most texts less; a list of floats
    // needs more, and the tape then grows in place.
    reserve(reply_.body_.size() / 2 + 16);
    if (!value(0)) return false;
    skip_white_space();
    // Anything after the value, a NUL byte included, makes the text not JSON.
    return p_ == end_;
  }

 private:
  // Running out of memory is not a reason to call the text not JSON: it
  // throws std::bad_alloc, reported as what it is.
  void reserve(std::size_t words) {
    reply_.tape_.reserve(words * sizeof(std::uint32_t));
    words_ = static_cast<std::uint32_t*>(reply_.tape_.data());
    capacity_ = reply_.tape_.capacity() / sizeof(std::uint32_t);
  }

  // Room for `count` more words: by doubling, never past the most any text
  // of the body's size needs (one word a byte).
  void make_room(std::size_t count) {
    const std::size_t needed = reply_.word_count_ + count;
    if (needed > capacity_) reserve(grown_capacity(capacity_, needed, reply_.body_.size() + 16));
  }

  void push(std::uint32_t word) {
    make_room(1);
    words_[reply_.word_count_++] = word;
  }

  void push(std::uint32_t head, std::uint32_t second) {
    make_room(2);
    words_[reply_.word_count_++] = head;
    words_[reply_.word_count_++] = second;
  }

  // A container's head, completed by `close_container`.
  std::size_t open_container() {
    const std::size_t at = reply_.word_count_;
    push(0);
    return at;
  }

  // `counted` is kArray or kObject; its short form when the count is not
  // needed.
  void close_container(std::size_t at, Tag counted, std::uint64_t count) {
    Tag tag = counted == kArray ? kShortArray : kShortObject;
    if (count > 1) {
      push(static_cast<std::uint32_t>(count));
      tag = counted;
    }
    words_[at] = make_head(tag, reply_.word_count_ - at);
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
    push(make_head(tag, 0));
    return true;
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
    const std::size_t at = open_container();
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
    close_container(at, kArray, count);
    return true;
  }

  bool object(std::size_t depth) {
    if (depth > max_depth_) return false;
    ++p_;
    const std::size_t at = open_container();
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
    close_container(at, kObject, count);
    return true;
  }

  bool string() {
    char* const start = ++p_;
    for (;;) {
      p_ = scan_plain(p_, end_);
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        push(make_head(kRawString, offset(start)), static_cast<std::uint32_t>(p_ - start));
        ++p_;
        return true;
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
        push(make_head(kEscapedString, offset(start)), static_cast<std::uint32_t>(w - start));
        return true;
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
    if (integral && fits_64_bits(text)) {
      if (text.size() == 1) push(make_head(kDigit, offset(start)));
      else push(make_head(kInteger, offset(start)), static_cast<std::uint32_t>(text.size()));
      return true;
    }
    const double value = to_double(text);
    if (!std::isfinite(value)) return false;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    push(make_head(kFloat, offset(start)));
    push(static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32));
    return true;
  }

  Reply& reply_;
  char* const base_;
  char* p_;
  char* const end_;
  const std::size_t max_depth_;
  std::uint32_t* words_ = nullptr;
  std::size_t capacity_ = 0;
};

Reply::Reply(Reply&&) noexcept = default;
Reply& Reply::operator=(Reply&&) noexcept = default;
Reply::~Reply() = default;

std::optional<Reply> Reply::parse(std::string body, std::size_t max_depth) {
  if (body.size() > kMaxBodyBytes) return std::nullopt;
  if (body.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  Reply reply;
  reply.body_ = std::move(body);
  if (!ReplyParser(reply, max_depth).run()) return std::nullopt;
  return reply;
}

// ---- reading

std::uint32_t ReplyValue::head() const { return reply_->words()[index_]; }

std::uint32_t ReplyValue::next() const {
  const std::uint32_t h = head();
  return index_ + (is_container(tag_of(h)) ? field_of(h) : kHeadWords[tag_of(h)]);
}

std::uint32_t ReplyValue::end_index() const { return index_ + field_of(head()); }

std::uint32_t ReplyValue::inside_end() const { return end_index() - (is_counted(tag_of(head())) ? 1 : 0); }

std::string_view ReplyValue::string_span() const {
  return {reply_->body_.data() + field_of(head()), reply_->words()[index_ + 1]};
}

std::string_view ReplyValue::number_span() const {
  const std::uint32_t h = head();
  const char* text = reply_->body_.data() + field_of(h);
  switch (tag_of(h)) {
    case kDigit: return {text, 1};
    case kInteger: return {text, reply_->words()[index_ + 1]};
    default: return {text, number_length(text, reply_->body_.data() + reply_->body_.size())};
  }
}

std::string_view ReplyValue::span() const {
  const Tag tag = tag_of(head());
  if (is_string_tag(tag)) return string_span();
  if (tag == kDigit || tag == kInteger || tag == kFloat) return number_span();
  return {};
}

ReplyValue::Kind ReplyValue::kind() const {
  switch (tag_of(head())) {
    case kNull: return Kind::Null;
    case kFalse:
    case kTrue: return Kind::Bool;
    case kDigit:
    case kInteger: return Kind::Integer;
    case kFloat: return Kind::Float;
    case kRawString:
    case kEscapedString: return Kind::String;
    case kArray:
    case kShortArray: return Kind::Array;
    default: return Kind::Object;
  }
}

bool ReplyValue::as_bool() const { return tag_of(head()) == kTrue; }

std::string_view ReplyValue::text() const { return span(); }

std::optional<std::uint64_t> ReplyValue::as_non_negative_integer() const {
  if (tag_of(head()) != kInteger && tag_of(head()) != kDigit) return std::nullopt;
  const std::string_view digits = integer_text(text());
  std::uint64_t value = 0;
  if (digits.front() == '-') return std::nullopt;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

double ReplyValue::as_double() const {
  switch (tag_of(head())) {
    case kFloat: {
      const std::uint32_t* words = reply_->words();
      return std::bit_cast<double>(words[index_ + 1] | std::uint64_t{words[index_ + 2]} << 32);
    }
    case kDigit:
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
  if (tag_of(head()) == kFloat) return format_json_double(as_double());
  return std::string(integer_text(text()));
}

std::size_t ReplyValue::raw_size() const {
  const Tag tag = tag_of(head());
  if (is_counted(tag)) return reply_->words()[end_index() - 1];
  return is_container(tag) && field_of(head()) > 1 ? 1 : 0;
}

std::optional<ReplyValue> ReplyValue::find(std::string_view key) const {
  if (!is_object()) return std::nullopt;
  std::optional<ReplyValue> found;
  const std::uint32_t end = inside_end();
  for (std::uint32_t i = index_ + 1; i < end;) {
    const ReplyValue member(reply_, i + 2);  // a key is a string: two words
    if (ReplyValue(reply_, i).string_span() == key) found = member;
    i = member.next();
  }
  return found;
}

ReplyElements ReplyValue::elements() const {
  if (!is_array()) return {};
  return ReplyElements(reply_, index_ + 1, inside_end());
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

}  // namespace

void ReplyWriter::ordered_members(ReplyValue object, std::vector<Member>& members) {
  members.clear();
  if (!object.is_object()) return;
  // One step to the member count: growing by doubling would hold up to twice
  // the members, and both buffers while moving. The list is kept from object
  // to object, so only a list that grew here is advised: advice on every use
  // would cost a system call an object once one large object has grown it.
  const std::size_t capacity = members.capacity();
  members.reserve(object.raw_size());
  if (members.capacity() != capacity) advise_huge_pages(members.data(), members.capacity() * sizeof(Member));
  const std::uint32_t end = object.inside_end();
  for (std::uint32_t i = object.index_ + 1; i < end;) {
    members.push_back({ReplyValue(object.reply_, i).string_span(), i});
    i = ReplyValue(object.reply_, i + 2).next();
  }
  order_members(members);
}

void ReplyWriter::value_node(const Reply& reply, std::uint32_t index, std::size_t depth) {
  const ReplyValue value(&reply, index);
  switch (tag_of(value.head())) {
    case kNull: out_.put("null"); return;
    case kFalse: out_.put("false"); return;
    case kTrue: out_.put("true"); return;
    case kDigit: out_.put(value.number_span()); return;
    case kInteger: out_.put(integer_text(value.number_span())); return;
    case kFloat: out_.put(value.number_text()); return;
    case kRawString: {
      const std::string_view text = value.string_span();
      out_.put(std::string_view(text.data() - 1, text.size() + 2));
      return;
    }
    case kEscapedString: escaped(value.string_span()); return;
    case kArray:
    case kShortArray: array(reply, index, depth); return;
    default: object(reply, index, depth); return;
  }
}

void ReplyWriter::escaped(std::string_view text) {
  out_.put('"');
  put_escaped_json(text, [this](std::string_view run) { out_.put(run); });
  out_.put('"');
}

void ReplyWriter::array(const Reply& reply, std::uint32_t index, std::size_t depth) {
  out_.put('[');
  const std::uint32_t end = ReplyValue(&reply, index).inside_end();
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
    value_node(reply, members[i].key_index + 2, depth + 1);
  }
  out_.put('}');
}

std::string_view integer_text(std::string_view digits) { return digits == "-0" ? std::string_view("0") : digits; }

}  // namespace torv
