/*
 * Hands a text to nlohmann's parser with white-space runs shortened and NUL bytes outside strings
 * refused, then turns the parser's error message into the client's. Each dereference of the
 * iterator writes into the shared JsonInput, noting how many characters were handed and the
 * offsets of the last two. After a failed parse, error_text reads those offsets to recount the
 * reported position in the original text. It then strips the library prefix and the excerpt of
 * what was last read.
 */
#include "json/json_input.hpp"

#include <algorithm>

namespace torv {
namespace {

bool is_json_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The token names that nlohmann's parser puts after "; expected ".
constexpr std::string_view kTokenNames[] = {"<uninitialized>",
                                            "true literal",
                                            "false literal",
                                            "null literal",
                                            "string literal",
                                            "number literal",
                                            "'['",
                                            "'{'",
                                            "']'",
                                            "'}'",
                                            "':'",
                                            "','",
                                            "<parse error>",
                                            "end of input",
                                            "'[', '{', or a literal",
                                            "unknown token"};

// The text without the library's prefix and without the "last read" excerpt.
// The excerpt may itself hold "; expected ", so only a known token name at
// the very end is kept as what was expected.
std::string without_prefix_and_excerpt(std::string text) {
  // A message with no "] " after the prefix is kept whole.
  if (text.starts_with("[json.exception.")) {
    const auto close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  const auto start = text.find("; last read: '");
  if (start == std::string::npos) return text;
  std::string expected;
  for (const std::string_view name : kTokenNames) {
    const std::string suffix = "'; expected " + std::string(name);
    if (text.ends_with(suffix)) {
      // substr(1) drops the quote that closed the excerpt, so "...'x'; expected '}'" keeps ";
      // expected '}'".
      expected = suffix.substr(1);
      break;
    }
  }
  // Everything from the excerpt on is cut, including any "; expected" text inside the excerpt, and
  // only the matched token name is put back.
  text.erase(start);
  return text + expected;
}

}  // namespace

// A read moves latest_ into previous_, so the position one step back is still known if the parser
// steps back.
const char& JsonInput::Iterator::operator*() const {
  input_->previous_ = input_->latest_;
  input_->latest_ = position_;
  ++input_->handed_;
  const char& c = input_->text_[position_];
  // in_string_ reflects the characters already stepped over, so the opening quote itself is still
  // outside the string.
  if (c == '\0' && !in_string_) return kRefusedByte;
  return c;
}

// For "[1,   2]", the first space after ',' is handed, and one step then moves past all three
// spaces to '2'.
JsonInput::Iterator& JsonInput::Iterator::operator++() {
  const std::string_view text = input_->text_;
  const char c = text[position_];
  if (in_string_) {
    if (escaped_) escaped_ = false;
    else if (c == '\\') escaped_ = true;
    else if (c == '"') in_string_ = false;
  } else if (c == '"') {
    in_string_ = true;
  } else if (is_json_white_space(c)) {
    while (position_ + 1 < text.size() && is_json_white_space(text[position_ + 1])) ++position_;
  }
  ++position_;
  return *this;
}

std::string JsonInput::with_original_position(std::string what, std::size_t parser_chars) const {
  static constexpr std::string_view kAt = " at line ";
  const auto start = what.find(kAt);
  if (start == std::string::npos) return what;
  const auto end = what.find(": ", start);
  if (end == std::string::npos) return what;
  // The last character the parser read: one it was handed (the latest, or
  // the one before when it stepped back), or the end of input after them.
  std::size_t original = 0;
  // When the parser counts more than was handed, the extra characters are the end of input, placed
  // past the text's last byte.
  if (parser_chars > handed_) original = text_.size() + (parser_chars - handed_);
  else if (parser_chars == handed_ && handed_ > 0) original = latest_ + 1;
  else if (parser_chars + 1 == handed_ && parser_chars > 0) original = previous_ + 1;
  else return what;
  what.replace(start, end - start, " at " + text_position(text_, original));
  return what;
}

std::string JsonInput::error_text(std::string what, std::size_t parser_chars) const {
  return without_prefix_and_excerpt(with_original_position(std::move(what), parser_chars));
}

std::string text_position(std::string_view text, std::size_t consumed) {
  const std::string_view read = text.substr(0, std::min(consumed, text.size()));
  const std::size_t past_end = consumed - read.size();
  const auto lines = static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
  const auto line_start = read.rfind('\n');
  const std::size_t column = (line_start == std::string_view::npos ? read.size() : read.size() - line_start - 1);
  return "line " + std::to_string(lines + 1) + ", column " + std::to_string(column + past_end);
}

}  // namespace torv
