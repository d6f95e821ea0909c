#include "cli/search.hpp"

namespace torv::cli {

template <>
std::span<const Field<SearchArgs>> record_fields<SearchArgs>() {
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

template <>
std::span<const Field<AskArgs>> record_fields<AskArgs>() {
  static constexpr Field<AskArgs> rows[] = {
      words("question", "QUESTION", &AskArgs::question, "Question to ask."),
  };
  return rows;
}

}  // namespace torv::cli
