#pragma once
// JSON requests to the service: the URL, header and body rules, the mapping
// of an answer to a parsed reply or a CliError, and the fallback rule (a 404
// or 405 on the primary path is sent once more to the fallback path).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "json/reply.hpp"
#include "runtime/cli_error.hpp"
#include "transport/http_client.hpp"
#include "transport/query.hpp"
#include "transport/remote_context.hpp"

namespace torv {

// The api URL without any trailing "/", followed by the path.
std::string service_url(std::string_view api_url, std::string_view path);

// Authorization, X-Velt-Context (only for a non-empty velt id), Accept and
// User-Agent, in this order.
std::vector<HttpHeader> service_headers(const RemoteContext& ctx);

// A request by the URL, header and body rules of the service: with a body,
// Content-Type application/json and the body written compact, keys sorted.
HttpRequest json_request(const RemoteContext& ctx, std::string_view method, std::string_view path, const Json* body);

// Sends the request and maps its answer.
Result<SharedReply> send_reply_request(const RemoteContext& ctx, const HttpRequest& request);

// The answer mapping alone: 2xx with JSON gives the parsed reply; everything
// else a CliError carrying the status, and the parsed error body as its
// details when it is JSON. The body is read by the lossy UTF-8 rule.
Result<SharedReply> map_reply_answer(long status, std::string body);

Result<SharedReply> get_reply(const RemoteContext& ctx, std::string_view path_and_query);
Result<SharedReply> post_reply(const RemoteContext& ctx, std::string_view path, const Json& body);

// Sends to `primary`; when that fails with HTTP status 404 or 405, sends once
// to `fallback` and returns that result. The first answer is dropped before
// the second request goes out.
Result<SharedReply> with_reply_fallback(std::string_view primary, std::string_view fallback,
                                        const std::function<Result<SharedReply>(std::string_view path)>& send);

// GET with the query string appended only when there are pairs.
Result<SharedReply> get_assistant_json(const RemoteContext& ctx, std::string_view path, const QueryPairs& pairs);
// POST and PATCH of an object body with the context's velt id added (add_velt_id).
Result<SharedReply> post_assistant_json(const RemoteContext& ctx, std::string_view path, Json body);
Result<SharedReply> patch_assistant_json(const RemoteContext& ctx, std::string_view path, Json body);
// POST of the body unchanged to `primary`, then to `fallback` by the fallback rule.
Result<SharedReply> post_cli_json_with_fallback(const RemoteContext& ctx, std::string_view primary, const Json& body,
                                                std::string_view fallback);

// Inserts "velt_id" into an object body that has no such key, when the
// context has a non-empty velt id.
void add_velt_id(const RemoteContext& ctx, Json& body);

}  // namespace torv
