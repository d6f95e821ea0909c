/*
 * Turns reply values into display text under two rules. scalar_string trims strings and writes
 * numbers and booleans, while non_empty_member and the non-empty rule of ReplyTexts keep JSON
 * strings unchanged. ReplyTexts walks its array afresh on each call of empty, joined or write,
 * filtering every element by its rule, so all three see the same texts.
 */
#include "output/value_text.hpp"

#include "runtime/text.hpp"

namespace torv {

std::optional<std::string> scalar_string(ReplyValue value) {
  switch (value.kind()) {
    case ReplyValue::Kind::Bool: return std::string(value.as_bool() ? "true" : "false");
    case ReplyValue::Kind::Integer:
    case ReplyValue::Kind::Float: return value.number_text();
    case ReplyValue::Kind::String: {
      // A string of only white space trims to empty and counts as absent: "  " gives none and " a
      // " gives "a".
      std::string text = trimmed(value.text());
      if (text.empty()) return std::nullopt;
      return text;
    }
    default: return std::nullopt;
  }
}

std::optional<std::string> first_scalar_string(ReplyValue value, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    const std::optional<ReplyValue> member = value.find(key);
    if (!member) continue;
    // A present member with no text, such as null, an array or a blank string, does not end the
    // search.
    if (auto text = scalar_string(*member)) return text;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> non_negative_integer(std::optional<ReplyValue> value) {
  return value ? value->as_non_negative_integer() : std::nullopt;
}

std::optional<std::string_view> non_empty_member(ReplyValue value, std::string_view key) {
  const std::optional<ReplyValue> member = value.find(key);
  if (!member || !member->is_string() || member->text().empty()) return std::nullopt;
  return member->text();
}

std::optional<std::string_view> source_link_text(ReplyValue element) {
  if (element.is_string()) {
    if (element.text().empty()) return std::nullopt;
    return element.text();
  }
  if (!element.is_object()) return std::nullopt;
  // {"url": "", "id": "x"} gives none, because "url" is present and is checked first.
  for (const std::string_view key : {"url", "href", "id"}) {
    if (!element.find(key)) continue;
    // The first key present decides, even when it holds no text.
    return non_empty_member(element, key);
  }
  return std::nullopt;
}

std::optional<std::string_view> ReplyTexts::non_empty_string(ReplyValue item) {
  if (!item.is_string() || item.text().empty()) return std::nullopt;
  return item.text();
}

bool ReplyTexts::empty() const {
  bool none = true;
  // The whole array is walked even after the first text is found; the callback only clears the
  // flag.
  each([&](std::string_view) { none = false; });
  return none;
}

std::string ReplyTexts::joined(std::string_view separator) const {
  std::string out;
  bool first = true;
  each([&](std::string_view text) {
    // The separator goes before every text but the first: ["a","b","c"] with ", " gives "a, b, c".
    if (!first) out += separator;
    first = false;
    out += text;
  });
  return out;
}

void ReplyTexts::write(JsonWriter& writer) const {
  writer.array_by([this](JsonWriter& w, const auto& next_element) {
    each([&](std::string_view text) {
      next_element();
      w.string(text);
    });
  });
}

std::string title_case_ascii(std::string_view text) {
  std::string out(text);
  // Only the first byte changes, so "open_loops" gives "Open_loops".
  if (!out.empty()) out.front() = ascii_upper(out.front());
  return out;
}

std::string join_texts(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

}  // namespace torv
