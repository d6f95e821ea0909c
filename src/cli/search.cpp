/*
 * Field tables of the search and ask commands. Each function returns a span over a function-local
 * static constexpr array, so the rows are fixed at compile time and the span stays valid for the
 * whole run.
 */
#include "cli/search.hpp"

namespace torv::cli {
std::span<const Field<SearchArgs>> search_fields() {
  using R = SearchArgs;
  static constexpr Field<R> rows[] = {
      words("query", "QUERY", &R::query, "Search query text."),
      unsigned_count("top_k", "N", &R::top_k, "10", "Maximum number of search results to return."),
      repeated_text("filters", "LABEL", &R::filters, "Node label/type filter. May be repeated or comma-separated.")
          .named("filter")
          .short_name('f'),
      optional_text("date_from", "ISO_DATE", &R::date_from, "Restrict search to results on or after this date."),
      optional_text("date_to", "ISO_DATE", &R::date_to, "Restrict search to results on or before this date."),
  };
  return rows;
}

std::span<const Field<AskArgs>> ask_fields() {
  static constexpr Field<AskArgs> rows[] = {
      words("question", "QUESTION", &AskArgs::question, "Question to ask."),
  };
  return rows;
}

}  // namespace torv::cli
