/*
 * Loads libcurl at run time with dlopen and fills a shared CurlApi table with its functions
 * through dlsym. It then checks the library's reported version and TLS feature and runs its global
 * initialisation, in that order. Each failure returns an error text instead of the table.
 */
#include "transport/curl_api.hpp"

#include <dlfcn.h>

#include <string_view>

#include "runtime/text.hpp"

namespace torv {
namespace {

constexpr std::string_view kLibrary = "libcurl.so.4";
// 7.85.0: CURLOPT_PROTOCOLS_STR; the URL API it also needs is from 7.62.0.
constexpr unsigned kMinimumCurlVersion = 0x075500;

template <class Fn>
bool resolve(void* library, const char* name, Fn& slot) {
  // The cast turns the untyped symbol address into the slot's function pointer type; a null result
  // means the name is not exported.
  slot = reinterpret_cast<Fn>(dlsym(library, name));
  return slot != nullptr;
}

}  // namespace

std::expected<std::shared_ptr<const CurlApi>, std::string> load_curl() {
  const std::string library_name(kLibrary);
  void* library = dlopen(library_name.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    // dlerror may give no text, so a fallback is used, and lossy_utf8 keeps the loader's message
    // valid UTF-8.
    return std::unexpected(lossy_utf8("cannot load " + library_name + " (" + (why ? why : "unknown error") + ")"));
  }
  auto api = std::make_shared<CurlApi>();
  bool complete =
      resolve(library, "curl_version_info", api->version_info) &&
      resolve(library, "curl_global_init", api->global_init) && resolve(library, "curl_easy_init", api->easy_init) &&
      resolve(library, "curl_easy_cleanup", api->easy_cleanup) &&
      resolve(library, "curl_easy_reset", api->easy_reset) && resolve(library, "curl_easy_setopt", api->easy_setopt) &&
      resolve(library, "curl_easy_perform", api->easy_perform) &&
      resolve(library, "curl_easy_getinfo", api->easy_getinfo) &&
      resolve(library, "curl_easy_strerror", api->easy_strerror) &&
      resolve(library, "curl_slist_append", api->slist_append) &&
      resolve(library, "curl_slist_free_all", api->slist_free_all) && resolve(library, "curl_url", api->url_new) &&
      resolve(library, "curl_url_cleanup", api->url_cleanup) && resolve(library, "curl_url_set", api->url_set) &&
      resolve(library, "curl_url_get", api->url_get) && resolve(library, "curl_free", api->free_text);
  // curl_global_cleanup is held in a local first. Put in the table now, an early return would
  // destroy the table and run cleanup without a matching init.
  decltype(api->global_cleanup) cleanup = nullptr;
  if (!complete || !resolve(library, "curl_global_cleanup", cleanup)) {
    return std::unexpected(library_name + " lacks a libcurl function");
  }
  // The version check can only run once every symbol has resolved, because it calls version_info
  // through the table.
  const curl_version_info_data* info = api->version_info(CURLVERSION_NOW);
  if (info == nullptr || info->version_num < kMinimumCurlVersion) {
    return std::unexpected("libcurl 7.85.0 or later is required");
  }
  if ((info->features & CURL_VERSION_SSL) == 0) {
    return std::unexpected("libcurl was built without TLS support");
  }
  if (api->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return std::unexpected("libcurl could not be initialised");
  }
  api->global_cleanup = cleanup;  // from here on the destructor balances the init
  return api;
}

}  // namespace torv
