#pragma once
// The text handed to nlohmann's parser with every run of JSON white space
// outside strings cut to its first character. The parser keeps each
// character it reads since its last string or number token, white space
// included, so a padded document cost a multiple of its size; with the runs
// cut it keeps no more than the document's tokens. The parser then counts
// positions in the shortened text: this input maps them back.
//
// nlohmann's lexer takes a NUL byte outside a string for the end of input
// and would ignore whatever follows it. Such a NUL is handed as a byte the
// lexer refuses instead, so a document is exactly one JSON value with
// nothing after it. (Inside a string the lexer refuses a NUL itself.)
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace torv {

class JsonInput {
 public:
  explicit JsonInput(std::string_view text) : text_(text) {}
  JsonInput(const JsonInput&) = delete;
  JsonInput& operator=(const JsonInput&) = delete;

  // One pass over the text for the parser; it notes every character handed.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    Iterator(JsonInput* input, std::size_t position) : input_(input), position_(position) {}
    reference operator*() const;
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return position_ == other.position_; }

   private:
    JsonInput* input_;
    std::size_t position_;
    bool in_string_ = false;
    bool escaped_ = false;
  };

  Iterator begin() { return Iterator(this, 0); }
  Iterator end() { return Iterator(this, text_.size()); }

  // Bytes of the original text up to and including the last one handed.
  std::size_t consumed() const { return handed_ == 0 ? 0 : latest_ + 1; }

  // The parser's message as the client shows it: its " at line L, column C"
  // recounted in the original text, without the library's
  // "[json.exception...] " prefix and without the excerpt of what it last
  // read, which would copy part of the text (a token perhaps) into the
  // message. `parser_chars` is the count the parser gives (its
  // chars_read_total, the end of input counting as one more).
  std::string error_text(std::string what, std::size_t parser_chars) const;

 private:
  // The parser's message `what` with its position recounted as above.
  std::string with_original_position(std::string what, std::size_t parser_chars) const;

  // Handed in place of a NUL outside a string: a byte no JSON token starts with.
  static constexpr char kRefusedByte = '\x01';

  std::string_view text_;
  std::size_t handed_ = 0;    // characters handed to the parser
  std::size_t latest_ = 0;    // offset of the last one handed
  std::size_t previous_ = 0;  // and of the one before: the parser steps back at most one
};

// "line L, column C" after `consumed` bytes of `text`, as the parser counts:
// lines from 1, the column being the bytes read since the last line end.
// Bytes past the end (the end of input) count on the last line.
std::string text_position(std::string_view text, std::size_t consumed);

}  // namespace torv
