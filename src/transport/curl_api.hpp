#pragma once
// libcurl, opened with dlopen when the first HTTP client is built: linking it
// would make the dynamic loader map it and its thirty-odd libraries at every
// start, also for `version`, help and parse errors. Only its types and
// constants come from the header; every function is reached through this
// table. Only the transport modules include this header.
#include <expected>
#include <memory>
#include <string>

#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

namespace torv {

struct CurlApi {
  decltype(&curl_version_info) version_info = nullptr;
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_global_cleanup) global_cleanup = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_reset) easy_reset = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_url) url_new = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_free) free_text = nullptr;

  CurlApi() = default;
  CurlApi(const CurlApi&) = delete;
  CurlApi& operator=(const CurlApi&) = delete;
  // The library itself is never closed: OpenSSL beneath it registers exit
  // handlers that must stay mapped until the process ends.
  ~CurlApi() {
    if (global_cleanup != nullptr) global_cleanup();
  }
};

// Opens libcurl ("libcurl.so.4"), checks its version (7.85.0 or later) and
// TLS support, and initialises it. The error text says why it failed.
std::expected<std::shared_ptr<const CurlApi>, std::string> load_curl();

}  // namespace torv
