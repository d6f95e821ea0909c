/*
 * Builds the service's JSON requests and turns their answers into parsed replies or CliErrors.
 * json_request assembles the URL from service_url, the headers from service_headers and an
 * optional compact body. send_reply_request hands that request to the context's HttpClient, maps a
 * transport failure by whether the answer had started, and passes any answer to map_reply_answer.
 * The POST and PATCH helpers first add the context's velt id to their own copy of the body, while
 * with_reply_fallback reruns a send on a second path after a 404 or 405.
 */
#include "transport/json_transport.hpp"

#include <cstdint>
#include <utility>

#include "runtime/settings.hpp"
#include "runtime/text.hpp"

namespace torv {
namespace {

// The first of detail, error, message and error.message that is a string.
std::optional<std::string> error_message_of(ReplyValue body) {
  // "error" is tried here only as a string, so the object form below is reached only when no
  // listed key held a string; e.g. {"detail": 5, "message": "m"} gives "m".
  for (const char* key : {"detail", "error", "message"}) {
    auto member = body.find(key);
    if (member && member->is_string()) return std::string(member->text());
  }
  // Covers the nested form, e.g. {"error": {"message": "quota"}} gives "quota".
  auto error = body.find("error");
  if (error && error->is_object()) {
    auto message = error->find("message");
    if (message && message->is_string()) return std::string(message->text());
  }
  return std::nullopt;
}

// The body parsed as it came when it is valid UTF-8 (the common case, and no
// copy); otherwise after the lossy rule replaced its invalid bytes.
std::optional<Reply> parse_reply_body(std::string body) {
  // Only the invalid bytes are replaced, so a body with stray bytes can still parse; a body that
  // is still not JSON yields nullopt, which the caller handles.
  if (!is_valid_utf8(body)) body = lossy_utf8(body);
  return Reply::parse(std::move(body));
}

Result<SharedReply> send_with_body(const RemoteContext& ctx, std::string_view method, std::string_view path,
                                   Json body) {
  // `body` is this function's own copy, taken by value, so inserting the velt id never touches the
  // caller's Json.
  add_velt_id(ctx, body);
  return send_reply_request(ctx, json_request(ctx, method, path, &body));
}

}  // namespace

std::string service_url(std::string_view api_url, std::string_view path) {
  while (api_url.ends_with('/')) api_url.remove_suffix(1);
  std::string url(api_url);
  url += path;
  return url;
}

std::vector<HttpHeader> service_headers(const RemoteContext& ctx) {
  std::vector<HttpHeader> headers;
  headers.push_back({"Authorization", "Bearer " + ctx.token});
  if (ctx.velt_id && !ctx.velt_id->empty()) headers.push_back({"X-Velt-Context", *ctx.velt_id});
  headers.push_back({"Accept", "application/json"});
  headers.push_back({"User-Agent", std::string(kUserAgent)});
  return headers;
}

HttpRequest json_request(const RemoteContext& ctx, std::string_view method, std::string_view path, const Json* body) {
  // Aggregate order: method, url, headers, body, unsendable; body_pieces keeps its empty default.
  HttpRequest request{std::string(method), service_url(ctx.api_url, path), service_headers(ctx), std::nullopt,
                      std::nullopt};
  if (body != nullptr) {
    request.headers.push_back({"Content-Type", "application/json"});
    // A write failure is not returned here: it is stored in `unsendable`, so send fails with that
    // text and nothing goes out.
    auto text = write_compact(*body);
    if (text) {
      request.body = std::move(*text);
    } else {
      request.unsendable = "the request body cannot be written as JSON: " + text.error();
    }
  }
  return request;
}

Result<SharedReply> map_reply_answer(long status, std::string body) {
  std::optional<Reply> parsed = parse_reply_body(std::move(body));
  const auto code = static_cast<std::uint16_t>(status);
  // A 2xx whose body does not parse is still an error, carrying the status code.
  if (status >= 200 && status <= 299) {
    if (parsed) return std::make_shared<const Reply>(std::move(*parsed));
    return std::unexpected(CliError("Backend returned a non-JSON status response.", exit_status::kFailure, code));
  }
  // Kept when the body is not JSON or has no message field, e.g. "HTTP 503".
  std::string message = "HTTP " + std::to_string(status);
  SharedReply details;
  if (parsed) {
    if (auto found = error_message_of(parsed->root())) message = std::move(*found);
    details = std::make_shared<const Reply>(std::move(*parsed));
  }
  // Only 404 gets its own exit status; 403 or 500 give kFailure.
  const int exit_code = status == 404 ? exit_status::kNotFound : exit_status::kFailure;
  return std::unexpected(CliError(std::move(message), exit_code, code, std::move(details)));
}

Result<SharedReply> send_reply_request(const RemoteContext& ctx, const HttpRequest& request) {
  auto response = ctx.client.send(request);
  if (!response) {
    const auto& failure = response.error();
    const char* prefix = failure.answer_started ? "Failed to read HTTP response: " : "HTTP request failed: ";
    return std::unexpected(CliError(prefix + failure.description, exit_status::kFailure));
  }
  return map_reply_answer(response->status, std::move(response->body));
}

Result<SharedReply> get_reply(const RemoteContext& ctx, std::string_view path_and_query) {
  return send_reply_request(ctx, json_request(ctx, "GET", path_and_query, nullptr));
}

Result<SharedReply> post_reply(const RemoteContext& ctx, std::string_view path, const Json& body) {
  return send_reply_request(ctx, json_request(ctx, "POST", path, &body));
}

Result<SharedReply> with_reply_fallback(std::string_view primary, std::string_view fallback,
                                        const std::function<Result<SharedReply>(std::string_view path)>& send) {
  {
    auto first = send(primary);
    if (first) return first;
    const auto status = first.error().status();
    // Successes and every other failure, including transport failures, return the first result
    // unchanged.
    if (status != 404 && status != 405) return first;
  }
  return send(fallback);
}

void add_velt_id(const RemoteContext& ctx, Json& body) {
  // An existing "velt_id" key is kept, and non-object bodies are left as they are.
  if (!ctx.velt_id || ctx.velt_id->empty() || !body.is_object() || body.contains("velt_id")) return;
  body["velt_id"] = *ctx.velt_id;
}

Result<SharedReply> get_assistant_json(const RemoteContext& ctx, std::string_view path, const QueryPairs& pairs) {
  std::string path_and_query(path);
  const std::string query = build_query_string(pairs);
  // "?" is added only for a non-empty query, so a call with no pairs sends the bare path.
  if (!query.empty()) path_and_query += "?" + query;
  return send_reply_request(ctx, json_request(ctx, "GET", path_and_query, nullptr));
}

Result<SharedReply> post_assistant_json(const RemoteContext& ctx, std::string_view path, Json body) {
  return send_with_body(ctx, "POST", path, std::move(body));
}

Result<SharedReply> patch_assistant_json(const RemoteContext& ctx, std::string_view path, Json body) {
  return send_with_body(ctx, "PATCH", path, std::move(body));
}

Result<SharedReply> post_cli_json_with_fallback(const RemoteContext& ctx, std::string_view primary, const Json& body,
                                                std::string_view fallback) {
  // post_reply does not call add_velt_id, so the body goes out unchanged to both paths; the lambda
  // borrows ctx and body, which outlive both calls.
  return with_reply_fallback(primary, fallback, [&](std::string_view path) { return post_reply(ctx, path, body); });
}

}  // namespace torv
