#include "commands/auth.hpp"

#include <unistd.h>

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "cli/auth.hpp"
#include "cli/global_options.hpp"
#include "commands/remote_context.hpp"
#include "json/json.hpp"
#include "json/utf8.hpp"
#include "output/render.hpp"
#include "output/version.hpp"
#include "runtime/config.hpp"
#include "runtime/config_store.hpp"
#include "runtime/input_file.hpp"
#include "runtime/overloaded.hpp"
#include "runtime/service_settings.hpp"
#include "runtime/settings.hpp"
#include "runtime/text.hpp"
#include "runtime/url_text.hpp"

namespace torv {
namespace {

constexpr std::string_view kDeviceFlowMessage =
    "Device flow is not supported for this client. Browser login is not yet wired in the Brisk CLI. Use "
    "`torv auth login --access-token <token>` or set TORV_TOKEN for non-interactive commands.";

// The identity provider's customary variables, in the order they are tried.
constexpr std::string_view kDomainVariables[] = {"TORV_AUTH0_DOMAIN", "AUTH0_DOMAIN", "NEXT_PUBLIC_AUTH0_DOMAIN"};
constexpr std::string_view kClientIdVariables[] = {"TORV_AUTH0_CLIENT_ID", "AUTH0_CLI_CLIENT_ID", "AUTH0_MCP_CLIENT_ID",
                                                   "NEXT_PUBLIC_AUTH0_CLIENT_ID", "AUTH0_CLIENT_ID"};
constexpr std::string_view kAudienceVariables[] = {"TORV_AUTH0_AUDIENCE", "AUTH0_AUDIENCE",
                                                   "NEXT_PUBLIC_AUTH0_AUDIENCE"};

// One identity provider setting: the option (when it has one) counts whenever
// given, then the variables, then the stored value whenever present, then the
// built-in default.
std::string resolve_setting(const std::optional<std::string>& option, std::span<const std::string_view> variables,
                            const std::optional<std::string>& stored, std::string_view fallback) {
  if (option) return *option;
  if (auto value = first_env_value(variables)) return *value;
  if (stored) return *stored;
  return std::string(fallback);
}

// The stored setting `member` of a profile's auth_settings, if any.
std::optional<std::string> stored_setting(const ProfileConfig* profile,
                                          std::optional<std::string> AuthSettings::* member) {
  if (profile == nullptr || !profile->auth_settings) return std::nullopt;
  return (*profile->auth_settings).*member;
}

template <class T>
OrderedJson optional_json(const std::optional<T>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

// Stores `args`' credentials and identity provider settings in the selected
// profile, which becomes the active one; the profile as chosen.
Result<SelectedConfig> store_login(const GlobalSettings& globals, const AuthLoginArgs& args) {
  std::optional<SelectedConfig> stored;
  // Read and changed under the config's lock: a login that runs beside
  // another keeps the other's profile.
  auto changed = change_config_file(expand_tilde(globals.config), [&]() -> Result<std::optional<std::string>> {
    auto loaded = load_selected_config(globals);
    if (!loaded) return std::unexpected(loaded.error());
    ConfigFile& config = loaded->file;
    config.active_profile = loaded->profile_name;
    ProfileConfig& profile = config.profiles[loaded->profile_name];

    const std::string api_url = resolve_api_url(globals, &profile);
    const std::optional<std::string> velt_id = resolve_velt_id(globals, &profile);
    AuthSettings settings;
    settings.domain = resolve_setting(args.auth_domain, kDomainVariables,
                                      stored_setting(&profile, &AuthSettings::domain), kDefaultAuthDomain);
    settings.client_id = resolve_setting(args.auth_client_id, kClientIdVariables,
                                         stored_setting(&profile, &AuthSettings::client_id), kDefaultAuthClientId);
    settings.audience = resolve_setting(args.auth_audience, kAudienceVariables,
                                        stored_setting(&profile, &AuthSettings::audience), kDefaultAuthAudience);
    AuthConfig auth;
    auth.access_token = args.access_token;
    auth.refresh_token = args.refresh_token;
    auth.expires_at = args.expires_at;
    auth.token_type = "Bearer";

    // The old credentials and settings go whole, unknown keys included; every
    // other key of the profile and of the file stays as loaded.
    profile.api_url = api_url;
    profile.velt_id = velt_id;
    profile.auth = std::move(auth);
    profile.auth_settings = std::move(settings);
    auto text = config.to_text();
    if (!text) return std::unexpected(text.error());
    stored = std::move(*loaded);
    return std::move(*text);
  });
  if (!changed) return std::unexpected(changed.error());
  return std::move(*stored);
}

// The value that makes a login read a token from standard input, so that
// the token never stands in a command line.
constexpr std::string_view kFromStdin = "-";

// A token is far shorter; the bound keeps an endless input from being read on.
constexpr std::size_t kMaxStdinTokenBytes = 64 * 1024;

// The token that standard input holds, with one trailing line end removed.
// `what` names it in the errors, which never show it.
Result<std::string> token_from_stdin(std::string_view what) {
  const auto refused = [&](std::string_view why) {
    return std::unexpected(
        CliError::usage("The " + std::string(what) + " read from standard input " + std::string(why) + "."));
  };
  auto input = read_input_stream_up_to(STDIN_FILENO, kMaxStdinTokenBytes);
  if (!input)
    return std::unexpected(
        CliError::usage("Failed to read the " + std::string(what) + " from standard input: " + input.error()));
  std::string token = std::move(*input);
  if (token.ends_with("\r\n")) token.resize(token.size() - 2);
  else if (token.ends_with('\n')) token.pop_back();
  if (!is_valid_utf8(token)) return refused("is not valid UTF-8");
  if (token.empty()) return refused("is empty");
  if (contains_control_character(token)) return refused("holds a line end or another control character");
  return token;
}

// `args` with each token given as "-" read from standard input, which holds
// one token only.
Result<AuthLoginArgs> with_stdin_tokens(AuthLoginArgs args) {
  const auto from_stdin = [](const std::optional<std::string>& token) { return token == kFromStdin; };
  if (from_stdin(args.access_token) && from_stdin(args.refresh_token))
    return std::unexpected(
        CliError::usage("Only one of --access-token and --refresh-token can be read from standard input."));
  for (auto [token, what] : {std::pair{&args.access_token, "access token"}, {&args.refresh_token, "refresh token"}}) {
    if (!from_stdin(*token)) continue;
    auto read = token_from_stdin(what);
    if (!read) return std::unexpected(read.error());
    *token = std::move(*read);
  }
  return args;
}

Result<std::string> login(const GlobalOptions& cli, const AuthLoginArgs& given) {
  if (!given.access_token)
    return std::unexpected(CliError(std::string(kDeviceFlowMessage), exit_status::kUnsupportedLogin));
  const auto read = with_stdin_tokens(given);
  if (!read) return std::unexpected(read.error());
  const AuthLoginArgs& args = *read;
  const auto loaded = store_login(global_settings(cli), args);
  if (!loaded) return std::unexpected(loaded.error());
  const ProfileConfig& profile = loaded->file.profiles.at(loaded->profile_name);
  const std::string api_url = profile.api_url.value_or("");
  const std::optional<std::string>& velt_id = profile.velt_id;

  const std::string operation_id = local_operation_id("auth.login");
  OrderedJson fields = OrderedJson::object();
  fields["operation_id"] = operation_id;
  fields["status"] = "logged_in";
  fields["profile"] = loaded->profile_name;
  fields["api_url"] = url_with_password_hidden(api_url);
  fields["velt_id"] = optional_json(velt_id);
  fields["access_token_present"] = true;
  fields["refresh_token_present"] = args.refresh_token.has_value();
  fields["expires_at"] = optional_json(args.expires_at);
  return render_fixed_order_record(cli.effective_output(), "auth.login", fields,
                                   "Logged in profile `" + loaded->profile_name +
                                       "` with a stored access token.\nOperation ID: " + operation_id + "\n");
}

// Removes the selected profile's stored credentials from `loaded`; true when
// there was something to remove, and so the file must be written. A token
// kept among the settings' unknown keys counts too, so that no secret stays
// on disk once logout has reported success.
bool remove_credentials(SelectedConfig& loaded) {
  auto entry = loaded.file.profiles.find(loaded.profile_name);
  if (entry == loaded.file.profiles.end()) return false;
  ProfileConfig& profile = entry->second;
  const bool had_auth = profile.auth.has_value();
  profile.auth.reset();
  const bool had_settings_token = profile.auth_settings && profile.auth_settings->extra.erase("access_token") > 0;
  return had_auth || had_settings_token;
}

// Nothing to remove means no lock and no write, so that logout also succeeds
// where the config cannot be written. Otherwise the file is read again under
// the lock, so that a login that ran meanwhile keeps its profile; a copy that
// a killed writer left goes too, so that no token stays on disk.
Result<void> remove_stored_credentials(const GlobalSettings& globals) {
  auto loaded = load_selected_config(globals);
  if (!loaded) return std::unexpected(loaded.error());
  if (!remove_credentials(*loaded) && !has_leftover_copy(loaded->path)) return {};
  return change_config_file(loaded->path, [&]() -> Result<std::optional<std::string>> {
    auto current = load_selected_config(globals);
    if (!current) return std::unexpected(current.error());
    if (!remove_credentials(*current)) return std::nullopt;
    return current->file.to_text();
  });
}

Result<std::string> logout(const GlobalOptions& cli) {
  if (auto removed = remove_stored_credentials(global_settings(cli)); !removed) return std::unexpected(removed.error());

  const std::string operation_id = local_operation_id("auth.logout");
  OrderedJson fields = OrderedJson::object();
  fields["operation_id"] = operation_id;
  fields["status"] = "logged_out";
  return render_fixed_order_record(cli.effective_output(), "auth.logout", fields,
                                   "Logged out.\nOperation ID: " + operation_id + "\n");
}

Result<std::string> status(const GlobalOptions& cli) {
  const GlobalSettings globals = global_settings(cli);
  auto loaded = load_selected_config(globals);
  if (!loaded) return std::unexpected(loaded.error());
  const ProfileConfig* profile = loaded->profile();

  // The token a service request would carry. A stored one counts here even
  // when empty, which a request refuses; only a stored one can be expired.
  const TokenChoice token = choose_token(globals, profile);
  const bool present = token.token.has_value();
  const bool expired = token.expired(unix_seconds_now());
  const bool authenticated = present && !expired;

  const std::string audience = resolve_setting(std::nullopt, kAudienceVariables,
                                               stored_setting(profile, &AuthSettings::audience), kDefaultAuthAudience);
  const std::string domain = resolve_setting(std::nullopt, kDomainVariables,
                                             stored_setting(profile, &AuthSettings::domain), kDefaultAuthDomain);
  // Shown, never with its password; the stored file keeps the URL as given.
  const std::string api_url = url_with_password_hidden(resolve_api_url(globals, profile));
  const std::optional<std::string> velt_id = resolve_velt_id(globals, profile);

  OrderedJson fields = OrderedJson::object();
  fields["authenticated"] = authenticated;
  fields["access_token_present"] = present;
  fields["access_token_expired"] = expired;
  fields["audience"] = audience;
  fields["domain"] = domain;
  fields["api_url"] = api_url;
  fields["velt_id"] = optional_json(velt_id);
  // Nothing is decoded from the token.
  fields["sub"] = nullptr;
  fields["email"] = nullptr;
  fields["name"] = nullptr;

  std::string human;
  if (authenticated) human = "Authenticated for " + api_url + (velt_id ? " with velt " + *velt_id : "") + "\n";
  else if (present) human = "Access token is present but expired.\n";
  else human = std::string(kNotAuthenticatedMessage) + "\n";
  return render_fixed_order_record(cli.effective_output(), "auth.status", fields, std::move(human));
}

}  // namespace

Result<std::string> run_auth(const GlobalOptions& cli, const AuthCommands& command) {
  using A = AuthCommands;
  return std::visit(Overloaded{
                        [&](const A::Login& c) { return login(cli, c.args); },
                        [&](const A::Logout&) { return logout(cli); },
                        [&](const A::Status&) { return status(cli); },
                    },
                    command.choice);
}

}  // namespace torv
