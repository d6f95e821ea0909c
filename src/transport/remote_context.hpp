#pragma once
// The remote context of one service command: the HTTP client with its total
// time-out, the api URL, the bearer token and the velt id. The command layer
// builds it (commands/remote_context.hpp); every request takes one.
#include <optional>
#include <string>

#include "transport/http_client.hpp"

namespace torv {

struct RemoteContext {
  HttpClient client;
  std::string api_url;  // as given; the transport removes trailing "/"
  std::string token;    // never empty
  std::optional<std::string> velt_id;
};

}  // namespace torv
