/*
 * Maps each `reminders` subcommand to one service request. Unlike projects, none of its body or
 * query builders can fail, so each returns Json or QueryPairs directly and is passed straight into
 * a request helper. Errors therefore come only from building the remote context, sending, or
 * rendering. Snooze, complete and dismiss post to an action suffix under the reminder's encoded
 * id, and the list and due-soon queries are sent as GETs.
 */
#include "commands/reminders.hpp"

#include <utility>
#include <variant>

#include "cli/global_options.hpp"
#include "cli/reminders.hpp"
#include "commands/payload.hpp"
#include "commands/request.hpp"
#include "runtime/overloaded.hpp"

namespace torv {
namespace {

constexpr std::string_view kReminders = "/api/cli/reminders";
constexpr std::string_view kReminderPrefix = "/api/cli/reminders/";

// The client parses none of these texts: timestamps, durations, schedules and
// the strategy and channel names travel as given.
Json create_body(const ReminderCreateArgs& a) {
  // strategy and channel are always present. Of absolute_at, relative_to, offset and schedule,
  // only those given are sent, so which combination a strategy needs is checked by the service
  // alone.
  Json body = Json::object();
  body["title"] = joined_words(a.title);
  insert_optional_string(body, "task_id", a.task_id);
  body["strategy"] = a.strategy;
  insert_optional_string(body, "absolute_at", a.absolute_at);
  insert_optional_string(body, "relative_to", a.relative_to);
  insert_optional_string(body, "offset", a.offset);
  insert_optional_string(body, "schedule", a.schedule);
  body["channel"] = a.channel;
  return body;
}

// Every state value given goes into one comma-joined "state" pair. limit and offset are always
// sent in decimal, whatever their value.
QueryPairs list_query(const ReminderListArgs& a) {
  QueryPairs pairs;
  push_optional_query(pairs, "task_id", a.task_id);
  push_optional_query(pairs, "due_before", a.due_before);
  push_optional_query(pairs, "due_after", a.due_after);
  push_repeated_query(pairs, "state", a.state);
  push_count_query(pairs, "limit", a.limit);
  push_count_query(pairs, "offset", a.offset);
  return pairs;
}

QueryPairs due_soon_query(const ReminderDueSoonArgs& a) {
  QueryPairs pairs;
  // The window is sent exactly as given, untrimmed, and even when empty, because
  // push_required_query adds the pair unconditionally.
  push_required_query(pairs, "window", a.window);
  push_count_query(pairs, "limit", a.limit);
  return pairs;
}

// until and duration are each added only when given. With neither, the body is an empty object.
Json snooze_body(const ReminderSnoozeArgs& a) {
  Json body = Json::object();
  insert_optional_string(body, "until", a.until);
  insert_optional_string(body, "duration", a.duration);
  return body;
}

}  // namespace

Result<Output> run_reminders(const GlobalOptions& cli, const ReminderCommands& command) {
  using R = ReminderCommands;
  // These lambdas leave their return type deduced. Each returns a request helper's Result<Output>,
  // so every alternative agrees on the type std::visit requires.
  return std::visit(Overloaded{
                        [&](const R::Create& c) {
                          return post_and_render(cli, {"reminders.create", "Reminder"}, kReminders,
                                                 create_body(c.args));
                        },
                        [&](const R::List& c) {
                          return get_and_render(cli, {"reminders.list", "Reminders"}, kReminders, list_query(c.args));
                        },
                        [&](const R::DueSoon& c) {
                          // The due-soon path is a literal and is not built with id_path, because
                          // its last segment is a fixed name rather than an encoded id.
                          return get_and_render(cli, {"reminders.due_soon", "Reminders"}, "/api/cli/reminders/due-soon",
                                                due_soon_query(c.args));
                        },
                        [&](const R::Snooze& c) {
                          return post_and_render(cli, {"reminders.snooze", "Reminder"},
                                                 id_path(kReminderPrefix, c.args.id, "/snooze"), snooze_body(c.args));
                        },
                        [&](const R::Complete& c) {
                          Json body = Json::object();
                          // complete_task is sent even when false, so the body is never empty.
                          body["complete_task"] = c.args.complete_task;
                          return post_and_render(cli, {"reminders.complete", "Reminder"},
                                                 id_path(kReminderPrefix, c.args.id, "/complete"), std::move(body));
                        },
                        [&](const R::Dismiss& c) {
                          // Dismiss still posts an empty JSON object as its body.
                          return post_and_render(cli, {"reminders.dismiss", "Reminder"},
                                                 id_path(kReminderPrefix, c.args.id, "/dismiss"), Json::object());
                        },
                    },
                    command.choice);
}

}  // namespace torv
