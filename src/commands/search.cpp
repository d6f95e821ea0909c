#include "commands/search.hpp"

#include <cstddef>
#include <vector>

#include "cli/global_options.hpp"
#include "cli/search.hpp"
#include "commands/payload.hpp"
#include "commands/remote_context.hpp"
#include "commands/request.hpp"
#include "json/json.hpp"
#include "output/records.hpp"
#include "output/render.hpp"
#include "output/value_text.hpp"
#include "transport/json_transport.hpp"

namespace torv {
namespace {

// The reply's member `key`, or null when the reply is no object or lacks it.
const Json& member_or_null(const Json& reply, std::string_view key) {
  static const Json kNull;
  const Json* member = find_member(reply, key);
  return member != nullptr ? *member : kNull;
}

// The elements of the reply's array member `key`; empty when it is absent or
// not an array.
std::vector<Json> array_member(const Json& reply, std::string_view key) {
  const Json& member = member_or_null(reply, key);
  if (!member.is_array()) return {};
  return std::vector<Json>(member.begin(), member.end());
}

// One POST by the fallback rule in a context of its own (velt id required).
Result<Json> post_with_fallback(const GlobalOptions& cli, std::string_view primary, const Json& body,
                                std::string_view fallback, int timeout_seconds) {
  auto context = remote_context_with_timeout(cli, /*velt_required=*/true, timeout_seconds);
  if (!context) return std::unexpected(std::move(context.error()));
  return post_cli_json_with_fallback(*context, primary, body, fallback);
}

Json search_body(const std::string& query, std::uint64_t top_k, const SearchOutputFilters& filters) {
  Json body = {{"query", query}, {"top_k", top_k}};
  Json filter_body = Json::object();
  if (!filters.labels.empty()) filter_body["labels"] = filters.labels;
  if (filters.date_from) filter_body["date_from"] = *filters.date_from;
  if (filters.date_to) filter_body["date_to"] = *filters.date_to;
  if (!filter_body.empty()) body["filters"] = std::move(filter_body);
  return body;
}

std::vector<std::string> search_lines(const SearchOutput& out) {
  std::vector<std::string> lines = {std::to_string(out.result_count) + " result(s) for \"" + out.query + "\""};
  if (!out.filters.labels.empty()) lines.push_back("Filters: " + join_texts(out.filters.labels, ", "));
  for (std::size_t i = 0; i < out.results.size() && i < kHumanListLimit; ++i) {
    const SearchResultOutput& hit = out.results[i];
    const std::string name = hit.title ? *hit.title : hit.snippet ? *hit.snippet : "(untitled)";
    lines.push_back(std::to_string(hit.rank) + ". [" + hit.node_type + "] " + name);
  }
  return lines;
}

std::vector<std::string> ask_lines(const AskOutput& out) {
  std::vector<std::string> lines = {out.answer.empty() ? "No answer returned." : out.answer};
  if (!out.source_ids.empty()) lines.push_back("Sources: " + join_texts(out.source_ids, ", "));
  return lines;
}

}  // namespace

Result<std::string> run_search(const GlobalOptions& cli, const SearchArgs& args) {
  if (auto ok = require(args.top_k != 0, "--top-k must be at least 1."); !ok) return std::unexpected(ok.error());
  const std::string query = joined_words(args.query);
  if (auto ok = require(!query.empty(), "Search query cannot be empty."); !ok) return std::unexpected(ok.error());

  SearchOutput out;
  out.query = query;
  out.top_k = args.top_k;
  out.filters.labels = collect_repeated_values(args.filters);
  out.filters.date_from = non_empty_string(args.date_from);
  out.filters.date_to = non_empty_string(args.date_to);

  auto reply = post_with_fallback(cli, "/api/cli/search", search_body(query, args.top_k, out.filters), "/v1/search",
                                  kRequestTimeoutSeconds);
  if (!reply) return std::unexpected(std::move(reply.error()));

  const std::vector<Json> hits = array_member(*reply, "results");
  for (std::size_t i = 0; i < hits.size(); ++i) out.results.push_back(search_result_output(hits[i], i + 1));
  out.result_count = out.results.size();
  return render_output_record(cli.effective_output(), "search.results", out.to_json(), search_lines(out));
}

Result<std::string> run_ask(const GlobalOptions& cli, const AskArgs& args) {
  const std::string question = joined_words(args.question);
  if (auto ok = require(!question.empty(), "Question cannot be empty."); !ok) return std::unexpected(ok.error());

  const Json body = {{"question", question}, {"stream", false}};
  auto reply = post_with_fallback(cli, "/api/cli/ask", body, "/v1/ask", kAskTimeoutSeconds);
  if (!reply) return std::unexpected(std::move(reply.error()));

  AskOutput out;
  out.question = question;
  out.answer = first_scalar_string(*reply, {"answer", "text", "response"}).value_or("");
  out.source_ids = collect_scalar_strings(member_or_null(*reply, "source_ids"));
  out.sources = array_member(*reply, "sources");
  out.report_ids = collect_scalar_strings(member_or_null(*reply, "report_ids"));
  out.suggested_title = first_scalar_string(*reply, {"suggested_title"});
  return render_output_record(cli.effective_output(), "ask.answer", out.to_json(), ask_lines(out));
}

}  // namespace torv
