/*
 * Writes and reads JSON text. A templated Writer walks a Json or OrderedJson value recursively
 * into a string, either compact or pretty with two-space indentation. It stops at the first string
 * that is not valid UTF-8, or the first value JSON cannot hold, and returns that reason. Doubles
 * are formatted separately for JSON bodies and for query strings. Parsing rejects a byte-order
 * mark and overly deep nesting with a cheap scan, then parses without exceptions;
 * parse_json_document repeats those checks and runs a throwing parse only to explain a failure.
 */
#include "json/json.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "json/json_input.hpp"
#include "json/utf8.hpp"
#include "json/writer.hpp"

namespace torv {
namespace {

template <class J>
class Writer {
 public:
  explicit Writer(bool pretty) : pretty_(pretty) {}

  // A Writer is single use: on success out_ is moved out, and on failure only the first error is
  // returned.
  std::expected<std::string, std::string> run(const J& value) {
    if (!write(value, 0)) return std::unexpected(error_);
    return std::move(out_);
  }

 private:
  bool write(const J& value, int depth) {
    using nlohmann::detail::value_t;
    // Integers go through std::to_string and floats through format_json_double. Binary and
    // discarded values have no JSON form and end the write with an error.
    switch (value.type()) {
      case value_t::null: out_ += "null"; return true;
      case value_t::boolean: out_ += value.template get<bool>() ? "true" : "false"; return true;
      case value_t::number_integer: out_ += std::to_string(value.template get<std::int64_t>()); return true;
      case value_t::number_unsigned: out_ += std::to_string(value.template get<std::uint64_t>()); return true;
      case value_t::number_float: out_ += format_json_double(value.template get<double>()); return true;
      case value_t::string: return write_string(value.template get_ref<const std::string&>());
      case value_t::array: return write_array(value, depth);
      case value_t::object: return write_object(value, depth);
      case value_t::binary:
      case value_t::discarded: break;
    }
    error_ = "value cannot be written as JSON";
    return false;
  }

  // Keys and string values share this path, so invalid UTF-8 in either fails the whole write.
  bool write_string(const std::string& text) {
    auto quoted = quote_json_string(text);
    if (!quoted) {
      error_ = quoted.error();
      return false;
    }
    out_ += *quoted;
    return true;
  }

  void newline(int depth) {
    out_ += '\n';
    // Indentation is two spaces per level, so an element at depth 2 starts on a new line after
    // four spaces.
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  bool write_array(const J& value, int depth) {
    // Empty containers print as [] or {} even when pretty, with no inner newline.
    if (value.empty()) {
      out_ += "[]";
      return true;
    }
    out_ += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out_ += ',';
      first = false;
      if (pretty_) newline(depth + 1);
      if (!write(element, depth + 1)) return false;
    }
    // In pretty form the closing bracket goes on its own line at the container's depth.
    if (pretty_) newline(depth);
    out_ += ']';
    return true;
  }

  bool write_object(const J& value, int depth) {
    if (value.empty()) {
      out_ += "{}";
      return true;
    }
    out_ += '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out_ += ',';
      first = false;
      if (pretty_) newline(depth + 1);
      if (!write_string(it.key())) return false;
      out_ += pretty_ ? ": " : ":";
      if (!write(it.value(), depth + 1)) return false;
    }
    if (pretty_) newline(depth);
    out_ += '}';
    return true;
  }

  bool pretty_;
  std::string out_;
  std::string error_;
};

}  // namespace

std::expected<std::string, std::string> write_compact(const Json& value) { return Writer<Json>(false).run(value); }
std::expected<std::string, std::string> write_compact(const OrderedJson& value) {
  return Writer<OrderedJson>(false).run(value);
}
std::expected<std::string, std::string> write_pretty(const OrderedJson& value) {
  return Writer<OrderedJson>(true).run(value);
}

std::expected<std::string, std::string> quote_json_string(std::string_view text) {
  // The UTF-8 check runs before any output, so a bad string yields no partial text; the escaped
  // runs are then appended in order.
  if (!is_valid_utf8(text)) return std::unexpected(std::string("invalid UTF-8 in a string value"));
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  put_escaped_json(text, [&out](std::string_view run) { out.append(run); });
  out += '"';
  return out;
}

std::string format_json_double(double value) {
  // NaN and infinities have no JSON literal and become null, and zero keeps its sign as 0.0 or
  // -0.0.
  if (!std::isfinite(value)) return "null";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  // Shortest round-trip digits in scientific form: d[.ddd]e±XX.
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
  std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const auto e_pos = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e_pos))
    if (c != '.') digits += c;
  const int exp10 = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
  const int length = static_cast<int>(digits.size());
  // Example: 1234.5 gives 1.2345e+03, digits 12345, exponent 3 and point 4, so the second branch
  // writes 1234.5. 100 gives digits 1 and point 3, padded by the first branch to 100.0. 0.00123
  // gives point -2 and prints 0.00123. 1e20 gives point 21 and prints 1e20.
  const int point = exp10 + 1;  // position of the decimal point within digits
  // Values from 1e-5 up to, but not including, 1e16 are written in plain form; anything outside
  // that range uses an exponent.
  if (point >= length && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    // The exponent is written without a plus sign or zero padding, as in 1e-6 or 1e16.
    out += std::to_string(point - 1);
  }
  return out;
}

std::string format_query_double(double value) {
  // Query strings have no null, so NaN and the infinities get fixed spellings. Other values use
  // fixed notation, so 1e20 is sent as 100000000000000000000.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::array<char, 400> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  return std::string(buf.data(), res.ptr);
}

// A quote-aware bracket count: brackets inside strings, including those after escaped quotes, are
// ignored, and stray closers never push depth below zero. Example: {"a":[1,"]"]} gives 2.
std::size_t json_nesting_depth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
    else if ((c == ']' || c == '}') && depth > 0) --depth;
  }
  return deepest;
}

std::optional<Json> parse_json_limited(std::string_view text, std::size_t max_depth) {
  // Text starting with a byte-order mark is refused outright.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // Depth is checked first, so the parser never receives text nested deeper than max_depth.
  if (json_nesting_depth(text) > max_depth) return std::nullopt;
  JsonInput input(text);
  // With exceptions off, a failure returns a discarded value rather than throwing.
  Json value = Json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::expected<Json, std::string> parse_json_document(std::string_view text) {
  // Valid text returns here; everything after this point runs only to name the reason for a
  // failure.
  if (auto value = parse_json_limited(text)) return std::move(*value);
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected("the text starts with a byte-order mark");
  if (json_nesting_depth(text) > kMaxJsonDepth)
    return std::unexpected("arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  // The limited parse gives no reason; the reader's exception carries the
  // line and column (the depth is already known to be within bounds).
  JsonInput input(text);
  try {
    [[maybe_unused]] const Json parsed = Json::parse(input.begin(), input.end());
  } catch (const Json::exception& error) {
    // Only a parse error names a position; the others carry none to recount.
    const auto* parse_error = dynamic_cast<const Json::parse_error*>(&error);
    // Exceptions other than parse errors pass byte 0 to error_text.
    return std::unexpected(input.error_text(error.what(), parse_error != nullptr ? parse_error->byte : 0));
  }
  // Reached when the throwing parse accepts text the limited parse refused, so no specific reason
  // is available.
  return std::unexpected(std::string("the text is not one JSON value"));
}

}  // namespace torv
