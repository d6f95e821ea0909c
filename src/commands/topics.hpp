#pragma once
// The `topics` commands: topic-linked snippets (query) and activity counts by
// node type (activity). Each checks its arguments, builds its own remote
// context, posts its body and renders an output record of its own.
#include <optional>
#include <string>

#include "cli/shared_args.hpp"
#include "json/json.hpp"
#include "output/output.hpp"
#include "output/records.hpp"
#include "runtime/cli_error.hpp"

namespace torv {

struct GlobalOptions;
struct TopicCommands;

Result<Output> run_topics(const GlobalOptions& cli, const TopicCommands& command);

// The --since and --until values trimmed; absent when not given or blank.
TopicWindowOutput topic_window(const TopicCommonArgs& common);

// The body's "window" object ("since", "until" as present), or none when both
// bounds are absent.
std::optional<Json> topic_window_payload(const TopicWindowOutput& window);

}  // namespace torv
