/*
 * Runs the `search` and `ask` commands. Each first checks its text, returning a usage error before
 * anything is sent, then builds a JSON body and posts it through post_with_fallback. Search uses
 * the 30-second velt rule, and ask uses the 90-second one. The reply then fills an output record,
 * which render_written_value renders with two lambdas: a JSON writer for the record and a builder
 * of human-readable lines.
 */
#include "commands/search.hpp"

#include <cstddef>
#include <optional>
#include <vector>

#include "cli/global_options.hpp"
#include "cli/search.hpp"
#include "commands/payload.hpp"
#include "commands/remote_context.hpp"
#include "commands/request.hpp"
#include "json/json.hpp"
#include "json/reply.hpp"
#include "output/records.hpp"
#include "output/render.hpp"
#include "output/value_text.hpp"
#include "transport/json_transport.hpp"

namespace torv {
namespace {

// One POST by the fallback rule in a context of its own.
Result<SharedReply> post_with_fallback(const GlobalOptions& cli, ContextRule rule, std::string_view primary,
                                       const Json& body, std::string_view fallback) {
  // The context is built for this call only and serves both the primary post and any fallback
  // post.
  return with_remote_context(cli, rule, [&](const RemoteContext& context) {
    return post_cli_json_with_fallback(context, primary, body, fallback);
  });
}

Json search_body(const std::string& query, std::uint64_t top_k, const SearchOutputFilters& filters) {
  // The filters object is attached only when at least one filter is set. With no labels and no
  // dates, the body is just {"query": ..., "top_k": ...}.
  Json body = {{"query", query}, {"top_k", top_k}};
  Json filter_body = Json::object();
  if (!filters.labels.empty()) filter_body["labels"] = filters.labels;
  if (filters.date_from) filter_body["date_from"] = *filters.date_from;
  if (filters.date_to) filter_body["date_to"] = *filters.date_to;
  if (!filter_body.empty()) body["filters"] = std::move(filter_body);
  return body;
}

// The count, the filters and the first hits, each made only to be shown.
std::vector<std::string> search_lines(const SearchOutput& out) {
  // The count comes from result_count() over the reply, not from top_k, so it reflects what the
  // service actually returned.
  std::vector<std::string> lines = {std::to_string(out.result_count()) + " result(s) for \"" + out.query + "\""};
  if (!out.filters.labels.empty()) lines.push_back("Filters: " + join_texts(out.filters.labels, ", "));
  std::uint64_t rank = 0;
  // Ranks start at 1 through the pre-increment, and the loop stops once kHumanListLimit hits are
  // listed. Each hit's name is its title, else its snippet, else "(untitled)".
  for (const ReplyValue element : elements_of(out.hits)) {
    if (rank == kHumanListLimit) break;
    const SearchResultOutput hit = search_result_output(element, ++rank);
    const std::string name = hit.title ? *hit.title : hit.snippet ? *hit.snippet : "(untitled)";
    lines.push_back(std::to_string(hit.rank) + ". [" + hit.node_type + "] " + name);
  }
  return lines;
}

std::vector<std::string> ask_lines(const AskOutput& out) {
  std::vector<std::string> lines = {out.answer.empty() ? "No answer returned." : out.answer};
  // The sources line is always built, but it is added only when there is at least one source id.
  std::string sources = "Sources: " + out.source_ids.joined(", ");
  if (!out.source_ids.empty()) lines.push_back(std::move(sources));
  return lines;
}

}  // namespace

Result<Output> run_search(const GlobalOptions& cli, const SearchArgs& args) {
  // The top_k check runs before the query is joined, so `--top-k 0` fails even when the query is
  // empty.
  if (auto ok = require(args.top_k != 0, "--top-k must be at least 1."); !ok) return std::unexpected(ok.error());
  const std::string query = joined_words(args.query);
  if (auto ok = require(!query.empty(), "Search query cannot be empty."); !ok) return std::unexpected(ok.error());

  SearchOutput out;
  out.query = query;
  out.top_k = args.top_k;
  // The filters are normalized once into out, so the request body and the rendered record carry
  // the same values.
  out.filters.labels = collect_repeated_values(args.filters);
  out.filters.date_from = non_empty_string(args.date_from);
  out.filters.date_to = non_empty_string(args.date_to);

  auto reply = post_with_fallback(cli, kVeltRequest, "/api/cli/search", search_body(query, args.top_k, out.filters),
                                  "/v1/search");
  if (!reply) return std::unexpected(std::move(reply.error()));

  // The hits are looked up on the reply's root before the reply is moved into the renderer.
  out.hits = (*reply)->root().find("results");
  // The writer lambda holds its own copy of out, while the lines lambda refers to the local out.
  return render_written_value(
      cli.effective_output(), "search.results", std::move(*reply), [out](JsonWriter& w) { out.write(w); },
      [&out] { return search_lines(out); });
}

Result<Output> run_ask(const GlobalOptions& cli, const AskArgs& args) {
  const std::string question = joined_words(args.question);
  if (auto ok = require(!question.empty(), "Question cannot be empty."); !ok) return std::unexpected(ok.error());

  // stream is false, so the service is asked for one complete reply rather than a stream.
  const Json body = {{"question", question}, {"stream", false}};
  auto reply = post_with_fallback(cli, kAskRequest, "/api/cli/ask", body, "/v1/ask");
  if (!reply) return std::unexpected(std::move(reply.error()));

  AskOutput out;
  out.question = question;
  const ReplyValue root = (*reply)->root();
  // The answer is taken from the first of "answer", "text" and "response" that holds a scalar
  // string. Without one it is empty, which ask_lines shows as "No answer returned."
  out.answer = first_scalar_string(root, {"answer", "text", "response"}).value_or("");
  out.source_ids = ReplyTexts(root.find("source_ids"), TextRule::Scalar);
  out.sources = root.find("sources");
  out.report_ids = ReplyTexts(root.find("report_ids"), TextRule::Scalar);
  out.suggested_title = first_scalar_string(root, {"suggested_title"});
  return render_written_value(
      cli.effective_output(), "ask.answer", std::move(*reply), [out](JsonWriter& w) { out.write(w); },
      [&out] { return ask_lines(out); });
}

}  // namespace torv
