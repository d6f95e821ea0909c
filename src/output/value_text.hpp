#pragma once
// Display text from reply values, read in place.
//
// Two rules exist side by side. The output records use `scalar_string`:
// strings trimmed, numbers and booleans turned into text, empty results
// treated as absent. The generic, status and receipt renderers use
// non-empty strings: a member counts only when it is a non-empty JSON string,
// and it is shown unchanged.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reply.hpp"
#include "json/writer.hpp"

namespace torv {

// true/false, a number as the JSON writer writes it, or a trimmed non-empty
// string; none for null, arrays, objects and blank strings.
std::optional<std::string> scalar_string(ReplyValue value);

// The display text of the first key (in order) whose member gives one; a
// member that gives none does not stop the search.
std::optional<std::string> first_scalar_string(ReplyValue value, std::initializer_list<std::string_view> keys);

// A count as the service sent it: a JSON integer that is not negative.
// Floats (3.0 included), negative numbers, strings and the rest give none.
std::optional<std::uint64_t> non_negative_integer(std::optional<ReplyValue> value);

// The member `key` when it is a non-empty JSON string.
std::optional<std::string_view> non_empty_member(ReplyValue value, std::string_view key);

// A source link's display text: a non-empty string itself; for an object, the
// first of "url", "href", "id" that it holds, when that one is a non-empty
// string; otherwise none.
std::optional<std::string_view> source_link_text(ReplyValue element);

// How the elements of a reply list give display texts.
enum class TextRule {
  Scalar,          // scalar_string
  NonEmptyString,  // non-empty JSON strings, unchanged
  SourceLink,      // source_link_text
};

// The display texts of a reply array's elements that have one, in order,
// read in place each time; anything but an array (or none) gives none.
class ReplyTexts {
 public:
  ReplyTexts() = default;
  ReplyTexts(std::optional<ReplyValue> items, TextRule rule) : items_(items), rule_(rule) {}

  template <class Use>
  void each(Use&& use) const {
    if (!items_) return;
    for (const ReplyValue item : items_->elements()) {
      if (rule_ == TextRule::Scalar) {
        if (auto text = scalar_string(item)) use(std::string_view(*text));
      } else if (auto text = rule_ == TextRule::NonEmptyString ? non_empty_string(item) : source_link_text(item)) {
        use(*text);
      }
    }
  }
  bool empty() const;
  // The texts joined with `separator` between neighbours.
  std::string joined(std::string_view separator) const;
  // The texts as a JSON array of strings.
  void write(JsonWriter& writer) const;

 private:
  static std::optional<std::string_view> non_empty_string(ReplyValue item);
  std::optional<ReplyValue> items_;
  TextRule rule_ = TextRule::Scalar;
};

// The text with a leading ASCII lower-case letter made upper-case.
std::string title_case_ascii(std::string_view text);

// The texts joined with `separator` between neighbours.
std::string join_texts(const std::vector<std::string>& texts, std::string_view separator);

}  // namespace torv
