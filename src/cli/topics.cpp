/*
 * Builds the constant argument tables for the `topics` subcommands. Both field lists embed the
 * shared topic selection into the `common` member through flatten. The tables are function-local
 * static arrays, so the returned spans stay valid for the whole program.
 */
#include "cli/topics.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

std::span<const Field<TopicQueryArgs>> topic_query_fields() {
  using R = TopicQueryArgs;
  // The text defaults "25", "0" and "relevance" mirror the member initializers of TopicQueryArgs,
  // so change both together.
  static constexpr Field<R> rows[] = {
      flatten<&R::common, topic_common_fields>(),
      unsigned_count("limit", "N", &R::limit, "25", "Maximum number of topic snippets to return."),
      unsigned_count("offset", "N", &R::offset, "0", "Number of topic snippets to skip."),
      choice<&R::sort>("sort", "ORDER", "Sort topic snippets by relevance or recency.").defaults_to("relevance"),
      flag("recent", &R::recent, "Shortcut for --sort recent."),
  };
  return rows;
}

std::span<const Field<TopicActivityArgs>> topic_activity_fields() {
  static constexpr Field<TopicActivityArgs> rows[] = {
      flatten<&TopicActivityArgs::common, topic_common_fields>(),
  };
  return rows;
}

}  // namespace

std::span<const SubcommandRow<TopicCommands>> topic_command_rows() {
  using S = TopicCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Query, topic_query_fields>("query", "Query topic-linked snippets."),
      subcommand<S, S::Activity, topic_activity_fields>("activity", "Summarize topic-linked activity."),
  };
  return rows;
}

}  // namespace torv::cli
