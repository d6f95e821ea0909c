#include "runtime/config.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <span>
#include <vector>

#include "json/json_input.hpp"
#include "runtime/input_file.hpp"
#include "runtime/text.hpp"

namespace torv {
namespace {

// ---------------------------------------------------------------------------
// Messages

CliError read_error(const std::string& path, const std::string& why) {
  return CliError::usage("Failed to read Torvane config at " + lossy_utf8(path) + ": " + why);
}

CliError invalid_error(const std::string& path, const std::string& why) {
  return CliError::usage("Invalid Torvane config at " + lossy_utf8(path) + ": " + why);
}

// ---------------------------------------------------------------------------
// Reading the JSON text
//
// A SAX reader checks the document against the records while nlohmann's
// parser walks it, so that types, repeated known keys and nesting are refused
// with the position where they occur, and builds the document as a `Json`
// value. Turning the checked value into records can then no longer fail.

// What the next value must be.
enum class Expect {
  ConfigRecord,
  Version,
  Text,
  ProfileMap,
  ProfileRecord,
  AuthRecord,
  AuthSettingsRecord,
  OptionalText,
  OptionalTimestamp,
  AnyValue,
};

// What the open object or array is.
enum class Shape { ConfigRecord, ProfileMap, ProfileRecord, AuthRecord, AuthSettingsRecord, Free };

struct KnownField {
  std::string_view key;
  Expect expect;
};

constexpr KnownField kConfigFields[] = {
    {"version", Expect::Version}, {"active_profile", Expect::Text}, {"profiles", Expect::ProfileMap}};
constexpr KnownField kProfileFields[] = {{"api_url", Expect::OptionalText},
                                         {"velt_id", Expect::OptionalText},
                                         {"auth", Expect::AuthRecord},
                                         {"auth_settings", Expect::AuthSettingsRecord}};
constexpr KnownField kAuthFields[] = {{"access_token", Expect::OptionalText},
                                      {"refresh_token", Expect::OptionalText},
                                      {"expires_at", Expect::OptionalTimestamp},
                                      {"token_type", Expect::OptionalText}};
constexpr KnownField kAuthSettingsFields[] = {
    {"domain", Expect::OptionalText}, {"client_id", Expect::OptionalText}, {"audience", Expect::OptionalText}};

std::span<const KnownField> known_fields(Shape shape) {
  switch (shape) {
    case Shape::ConfigRecord: return kConfigFields;
    case Shape::ProfileRecord: return kProfileFields;
    case Shape::AuthRecord: return kAuthFields;
    case Shape::AuthSettingsRecord: return kAuthSettingsFields;
    case Shape::ProfileMap:
    case Shape::Free: break;
  }
  return {};
}

std::string_view expected_name(Expect expect) {
  switch (expect) {
    case Expect::ConfigRecord: return "struct ConfigFile";
    case Expect::Version: return "u8";
    case Expect::Text:
    case Expect::OptionalText: return "a string";
    case Expect::ProfileMap: return "a map";
    case Expect::ProfileRecord: return "struct ProfileConfig";
    case Expect::AuthRecord: return "struct AuthConfig";
    case Expect::AuthSettingsRecord: return "struct AuthSettings";
    case Expect::OptionalTimestamp: return "i64";
    case Expect::AnyValue: break;
  }
  return "any value";
}

std::optional<Shape> object_shape(Expect expect) {
  switch (expect) {
    case Expect::ConfigRecord: return Shape::ConfigRecord;
    case Expect::ProfileMap: return Shape::ProfileMap;
    case Expect::ProfileRecord: return Shape::ProfileRecord;
    case Expect::AuthRecord: return Shape::AuthRecord;
    case Expect::AuthSettingsRecord: return Shape::AuthSettingsRecord;
    case Expect::AnyValue: return Shape::Free;
    default: return std::nullopt;
  }
}

// Null stands for "absent" on the optional fields; the others refuse it.
bool accepts_null(Expect expect) {
  return expect == Expect::OptionalText || expect == Expect::OptionalTimestamp || expect == Expect::AuthRecord ||
         expect == Expect::AuthSettingsRecord || expect == Expect::AnyValue;
}

bool accepts_string(Expect expect) {
  return expect == Expect::Text || expect == Expect::OptionalText || expect == Expect::AnyValue;
}

// Deeper nesting is refused; it also bounds the work of building the value.
constexpr std::size_t kMaxNesting = kMaxJsonDepth;

class ConfigReader {
 public:
  ConfigReader(std::string_view text, const JsonInput& input) : text_(text), input_(input) {}

  const Json& document() const { return document_; }
  const std::string& error() const { return error_; }

  // nlohmann SAX interface.
  bool null() {
    if (!accepts_null(next_)) return refuse_type("null");
    return put(Json(nullptr));
  }
  bool boolean(bool value) {
    if (next_ != Expect::AnyValue) return refuse_type(std::string("boolean `") + (value ? "true" : "false") + "`");
    return put(Json(value));
  }
  bool number_integer(std::int64_t value) {
    const std::string shown = "integer `" + std::to_string(value) + "`";
    switch (next_) {
      case Expect::Version:
        if (value < 0 || value > 255) return refuse_value(shown);
        break;
      case Expect::OptionalTimestamp:
      case Expect::AnyValue: break;
      default: return refuse_type(shown);
    }
    return put(Json(value));
  }
  bool number_unsigned(std::uint64_t value) {
    const std::string shown = "integer `" + std::to_string(value) + "`";
    switch (next_) {
      case Expect::Version:
        if (value > 255) return refuse_value(shown);
        break;
      case Expect::OptionalTimestamp:
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return refuse_value(shown);
        break;
      case Expect::AnyValue: break;
      default: return refuse_type(shown);
    }
    return put(Json(value));
  }
  bool number_float(double value, const std::string& token) {
    // The parser itself refuses numbers too large for a double.
    if (next_ != Expect::AnyValue) return refuse_type("floating point `" + token + "`");
    return put(Json(value));
  }
  bool string(std::string& value) {
    // The text itself is not quoted back: it may be a credential.
    if (!accepts_string(next_)) return refuse_type("string");
    return put(Json(std::move(value)));
  }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) {
    const auto shape = object_shape(next_);
    if (!shape) return refuse_type("map");
    return open(Json::object(), *shape);
  }
  bool start_array(std::size_t) {
    if (next_ != Expect::AnyValue) return refuse_type("sequence");
    return open(Json::array(), Shape::Free);
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    Frame& top = frames_.back();
    key_ = name;
    next_ = top.shape == Shape::ProfileMap ? Expect::ProfileRecord : Expect::AnyValue;
    for (const KnownField& field : known_fields(top.shape)) {
      if (field.key != name) continue;
      for (const std::string_view seen : top.seen) {
        if (seen == field.key) return fail("duplicate field `" + name + "`");
      }
      top.seen.push_back(field.key);
      next_ = field.expect;
    }
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const Json::exception& error) {
    error_ = input_.error_text(error.what(), position);
    return false;
  }

 private:
  struct Frame {
    Json* value;
    Shape shape;
    std::vector<std::string_view> seen;  // known keys met so far in this object
  };

  // Puts a value where the parser is: the root, the next array element, or
  // the member of the last key (replacing an earlier member of that name).
  Json* place(Json value) {
    Json* slot = &document_;
    if (!frames_.empty()) {
      Json& container = *frames_.back().value;
      if (container.is_array()) {
        container.push_back(std::move(value));
        return &container.back();
      }
      slot = &container[key_];
    }
    *slot = std::move(value);
    return slot;
  }

  bool put(Json value) {
    place(std::move(value));
    next_ = Expect::AnyValue;
    return true;
  }

  bool open(Json container, Shape shape) {
    if (frames_.size() >= kMaxNesting) return fail("recursion limit exceeded");
    Json* slot = place(std::move(container));
    frames_.push_back(Frame{slot, shape, {}});
    next_ = Expect::AnyValue;
    return true;
  }

  bool close() {
    frames_.pop_back();
    next_ = Expect::AnyValue;
    return true;
  }

  bool refuse_type(const std::string& found) {
    return fail("invalid type: " + found + ", expected " + std::string(expected_name(next_)));
  }
  bool refuse_value(const std::string& found) {
    return fail("invalid value: " + found + ", expected " + std::string(expected_name(next_)));
  }

  bool fail(const std::string& what) {
    error_ = what + " at " + text_position(text_, input_.consumed());
    return false;
  }

  std::string_view text_;
  const JsonInput& input_;
  Json document_;
  std::vector<Frame> frames_;
  std::string key_;
  Expect next_ = Expect::ConfigRecord;
  std::string error_;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::expected<Json, std::string> parse_config_text(std::string_view text) {
  // The JSON parser skips a leading byte-order mark; it is not JSON white space.
  if (text.starts_with(kByteOrderMark)) return std::unexpected(std::string("byte-order mark at line 1, column 1"));
  JsonInput input(text);
  ConfigReader reader(text, input);
  const bool parsed = Json::sax_parse(input.begin(), input.end(), &reader);
  if (!parsed) return std::unexpected(reader.error());
  return reader.document();
}

// ---------------------------------------------------------------------------
// Checked JSON value -> records

std::optional<std::string> optional_text(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return value.get<std::string>();
}

AuthConfig auth_from(const Json& object) {
  AuthConfig auth;
  for (const auto& [key, value] : object.items()) {
    if (key == "access_token") auth.access_token = optional_text(value);
    else if (key == "refresh_token") auth.refresh_token = optional_text(value);
    else if (key == "token_type") auth.token_type = optional_text(value);
    else if (key == "expires_at") {
      if (!value.is_null()) auth.expires_at = value.get<std::int64_t>();
    } else auth.extra[key] = value;
  }
  return auth;
}

AuthSettings auth_settings_from(const Json& object) {
  AuthSettings settings;
  for (const auto& [key, value] : object.items()) {
    if (key == "domain") settings.domain = optional_text(value);
    else if (key == "client_id") settings.client_id = optional_text(value);
    else if (key == "audience") settings.audience = optional_text(value);
    else settings.extra[key] = value;
  }
  return settings;
}

ProfileConfig profile_from(const Json& object) {
  ProfileConfig profile;
  for (const auto& [key, value] : object.items()) {
    if (key == "api_url") profile.api_url = optional_text(value);
    else if (key == "velt_id") profile.velt_id = optional_text(value);
    else if (key == "auth") {
      if (!value.is_null()) profile.auth = auth_from(value);
    } else if (key == "auth_settings") {
      if (!value.is_null()) profile.auth_settings = auth_settings_from(value);
    } else profile.extra[key] = value;
  }
  return profile;
}

// A file that exists but lacks keys takes the defaults 1 and "default".
ConfigFile config_from(const Json& object) {
  ConfigFile config;
  config.version = 1;
  config.active_profile = "default";
  for (const auto& [key, value] : object.items()) {
    if (key == "version") config.version = static_cast<std::uint8_t>(value.get<std::uint64_t>());
    else if (key == "active_profile") config.active_profile = value.get<std::string>();
    else if (key == "profiles") {
      for (const auto& [name, profile] : value.items()) config.profiles.emplace(name, profile_from(profile));
    } else config.extra[key] = value;
  }
  return config;
}

// ---------------------------------------------------------------------------
// Records -> JSON text, known keys first in declared order

// Puts `key`, which `object` does not hold yet, after its other keys. The
// ordered object's own insertion looks through every key before it, which
// would make writing many profiles cost the square of their number.
void append_new_key(OrderedJson& object, const std::string& key, OrderedJson value) {
  OrderedJson::object_t::Container& entries = object.get_ref<OrderedJson::object_t&>();
  entries.emplace_back(key, std::move(value));
}

// Unknown keys after the known ones, in ascending byte order; a key that a
// known field already wrote is not written twice. The extra keys are
// distinct, so only the known keys written before them can clash.
void append_extra(OrderedJson& object, const ExtraKeys& extra) {
  const auto& entries = object.get_ref<const OrderedJson::object_t&>();
  const auto known = static_cast<std::ptrdiff_t>(entries.size());
  for (const auto& [key, value] : extra) {
    const bool written =
        std::any_of(entries.begin(), entries.begin() + known, [&](const auto& entry) { return entry.first == key; });
    if (!written) append_new_key(object, key, OrderedJson(value));
  }
}

void put_optional(OrderedJson& object, const char* key, const std::optional<std::string>& value) {
  if (value) object[key] = *value;
}

OrderedJson auth_json(const AuthConfig& auth) {
  OrderedJson object = OrderedJson::object();
  put_optional(object, "access_token", auth.access_token);
  put_optional(object, "refresh_token", auth.refresh_token);
  if (auth.expires_at) object["expires_at"] = *auth.expires_at;
  put_optional(object, "token_type", auth.token_type);
  append_extra(object, auth.extra);
  return object;
}

OrderedJson auth_settings_json(const AuthSettings& settings) {
  OrderedJson object = OrderedJson::object();
  put_optional(object, "domain", settings.domain);
  put_optional(object, "client_id", settings.client_id);
  put_optional(object, "audience", settings.audience);
  append_extra(object, settings.extra);
  return object;
}

OrderedJson profile_json(const ProfileConfig& profile) {
  OrderedJson object = OrderedJson::object();
  put_optional(object, "api_url", profile.api_url);
  put_optional(object, "velt_id", profile.velt_id);
  if (profile.auth) object["auth"] = auth_json(*profile.auth);
  if (profile.auth_settings) object["auth_settings"] = auth_settings_json(*profile.auth_settings);
  append_extra(object, profile.extra);
  return object;
}

}  // namespace

Result<ConfigFile> ConfigFile::load(const std::string& path) {
  auto bytes = read_input_file_if_present(path);
  if (!bytes) return std::unexpected(read_error(path, bytes.error()));
  if (!*bytes) return ConfigFile{};
  auto text = utf8_text(std::move(**bytes));
  if (!text) return std::unexpected(read_error(path, text.error()));
  auto document = parse_config_text(*text);
  if (!document) return std::unexpected(invalid_error(path, document.error()));
  return config_from(*document);
}

Result<std::string> ConfigFile::to_text() const {
  OrderedJson object = OrderedJson::object();
  object["version"] = version;
  object["active_profile"] = active_profile;
  OrderedJson profile_objects = OrderedJson::object();
  for (const auto& [name, profile] : profiles) append_new_key(profile_objects, name, profile_json(profile));
  object["profiles"] = std::move(profile_objects);
  append_extra(object, extra);
  auto text = write_pretty(object);
  if (!text) return std::unexpected(CliError::serialization(text.error()));
  return std::move(*text);
}

std::string expand_tilde(const std::string& path) {
  // The tests look at the text with invalid bytes replaced; the rest of the
  // path is joined as its original bytes.
  const std::string text = lossy_utf8(path);
  const bool bare = text == "~";
  if (!bare && !text.starts_with("~/")) return path;
  const char* home = std::getenv("HOME");
  if (home == nullptr) return path;
  if (bare) return home;
  // path("/home/u") / "" gives "/home/u/"; an absolute rest replaces HOME.
  return (std::filesystem::path(home) / path.substr(2)).string();
}

std::string selected_profile_name(const std::string& profile_flag, const ConfigFile& config) {
  if (profile_flag == "default" && !config.active_profile.empty()) return config.active_profile;
  return profile_flag;
}

const ProfileConfig* find_profile(const ConfigFile& config, const std::string& name) {
  const auto found = config.profiles.find(name);
  return found == config.profiles.end() ? nullptr : &found->second;
}

}  // namespace torv
