#include "output/value_text.hpp"

#include "runtime/text.hpp"

namespace torv {

const Json* find_member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

const std::string* non_empty_text(const Json* value) {
  if (value == nullptr || !value->is_string()) return nullptr;
  const auto& text = value->get_ref<const std::string&>();
  return text.empty() ? nullptr : &text;
}

std::optional<std::string> scalar_string(const Json& value) {
  if (value.is_boolean()) return std::string(value.get<bool>() ? "true" : "false");
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_float()) return format_json_double(value.get<double>());
  if (value.is_string()) {
    std::string text = trimmed(value.get_ref<const std::string&>());
    if (text.empty()) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

std::optional<std::string> first_scalar_string(const Json& value, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    const Json* member = find_member(value, key);
    if (member == nullptr) continue;
    if (auto text = scalar_string(*member)) return text;
  }
  return std::nullopt;
}

std::vector<std::string> collect_scalar_strings(const Json& items) {
  std::vector<std::string> texts;
  if (!items.is_array()) return texts;
  for (const Json& item : items) {
    if (auto text = scalar_string(item)) texts.push_back(std::move(*text));
  }
  return texts;
}

std::optional<std::string> scalar_string(ReplyValue value) {
  switch (value.kind()) {
    case ReplyValue::Kind::Bool: return std::string(value.as_bool() ? "true" : "false");
    case ReplyValue::Kind::Integer:
    case ReplyValue::Kind::Float: return value.number_text();
    case ReplyValue::Kind::String: {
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
    if (auto text = scalar_string(*member)) return text;
  }
  return std::nullopt;
}

std::vector<std::string> collect_scalar_strings(std::optional<ReplyValue> items) {
  std::vector<std::string> texts;
  if (!items) return texts;
  for (const ReplyValue item : items->elements()) {
    if (auto text = scalar_string(item)) texts.push_back(std::move(*text));
  }
  return texts;
}

std::optional<std::uint64_t> non_negative_integer(std::optional<ReplyValue> value) {
  return value ? value->as_non_negative_integer() : std::nullopt;
}

std::string title_case_ascii(std::string_view text) {
  std::string out(text);
  if (!out.empty()) out.front() = ascii_upper(out.front());
  return out;
}

std::optional<std::uint64_t> non_negative_integer(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  // Integers built in code rather than parsed are signed even when positive.
  if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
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
