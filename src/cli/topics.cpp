#include "cli/topics.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {

template <>
std::span<const Field<TopicQueryArgs>> record_fields<TopicQueryArgs>() {
  using R = TopicQueryArgs;
  static constexpr Field<R> rows[] = {
      flatten(&R::common),
      unsigned_count("limit", "N", &R::limit, "25", "Maximum number of topic snippets to return."),
      unsigned_count("offset", "N", &R::offset, "0", "Number of topic snippets to skip."),
      choice("sort", "ORDER", &R::sort, "Sort topic snippets by relevance or recency.").defaults_to("relevance"),
      flag("recent", &R::recent, "Shortcut for --sort recent."),
  };
  return rows;
}

template <>
std::span<const Field<TopicActivityArgs>> record_fields<TopicActivityArgs>() {
  static constexpr Field<TopicActivityArgs> rows[] = {
      flatten(&TopicActivityArgs::common),
  };
  return rows;
}

template <>
std::span<const SubcommandRow<TopicCommands>> subcommand_rows<TopicCommands>() {
  using S = TopicCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Query>("query", "Query topic-linked snippets."),
      subcommand<S, S::Activity>("activity", "Summarize topic-linked activity."),
  };
  return rows;
}

}  // namespace torv::cli
