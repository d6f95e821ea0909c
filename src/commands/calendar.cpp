/*
 * Runs the `calendar` subcommands: event list and lookup become GET requests, a meeting prep is a
 * POST, and an upsert sends a JSON file as a PUT. For an upsert the file is read and parsed, and
 * its events are shaped to sit under an "events" key. It gets the context's velt_id when it names
 * none, and only then is it sent inside a remote context. The reply is rendered like any other.
 */
#include "commands/calendar.hpp"

#include "cli/calendar.hpp"
#include "cli/global_options.hpp"
#include "commands/remote_context.hpp"
#include "commands/request.hpp"
#include "runtime/config.hpp"
#include "runtime/input_file.hpp"
#include "runtime/overloaded.hpp"
#include "runtime/text.hpp"
#include "transport/json_transport.hpp"

namespace torv {
namespace {

constexpr std::string_view kEventsPath = "/api/cli/calendar/events";

// from and to are sent unchanged even when empty, include_attendees only when set, and limit
// always.
Result<Output> list_events(const GlobalOptions& cli, const CalendarEventListArgs& args) {
  QueryPairs pairs;
  push_required_query(pairs, "from", args.from_ts);
  push_required_query(pairs, "to", args.to_ts);
  push_flag_query(pairs, "include_attendees", args.include_attendees);
  push_count_query(pairs, "limit", args.limit);
  return get_and_render(cli, {"calendar.events.list", "Events"}, kEventsPath, pairs);
}

Result<Output> get_event(const GlobalOptions& cli, const StatusGetArgs& args) {
  return get_and_render(cli, {"calendar.events.get", "Event"}, id_path("/api/cli/calendar/events/", args.id), {});
}

// The document is read and parsed before the context, so a bad file is
// reported before a missing token; the PUT is built here with the rules of
// every JSON request. The context lives for this request only.
Result<SharedReply> put_events(const GlobalOptions& cli, const CalendarEventUpsertArgs& args) {
  auto payload = read_upsert_payload(expand_tilde(args.file));
  if (!payload) return std::unexpected(payload.error());
  return with_remote_context(cli, kVeltRequest, [&](const RemoteContext& context) {
    // After shaping, the payload is always an object, so contains and operator[] are valid. A
    // velt_id already in the file wins; with no velt in the context, an empty string is sent.
    if (!payload->contains("velt_id")) (*payload)["velt_id"] = context.velt_id.value_or("");
    return send_reply_request(context, json_request(context, "PUT", kEventsPath, &*payload));
  });
}

Result<Output> upsert_events(const GlobalOptions& cli, const CalendarEventUpsertArgs& args) {
  auto reply = put_events(cli, args);
  if (!reply) return std::unexpected(reply.error());
  return render_reply(cli, {"calendar.events.upsert", "Events"}, std::move(*reply));
}

// Unlike the briefs variant, the event id goes into the path and the body holds only refresh.
Result<Output> meeting_prep(const GlobalOptions& cli, const BriefMeetingPrepArgs& args) {
  Json body = Json::object();
  body["refresh"] = args.refresh;
  return post_and_render(cli, {"calendar.meeting_prep", "Brief"},
                         id_path("/api/cli/calendar/meeting-prep/", args.event_id), std::move(body));
}

Result<Output> run_events(const GlobalOptions& cli, const CalendarEventCommands& command) {
  using E = CalendarEventCommands;
  return std::visit(Overloaded{
                        [&](const E::List& c) { return list_events(cli, c.args); },
                        [&](const E::Get& c) { return get_event(cli, c.args); },
                        [&](const E::Upsert& c) { return upsert_events(cli, c.args); },
                    },
                    command.choice);
}

}  // namespace

// An object that already has "events" is kept whole, other keys included. An array becomes the
// events list, and anything else is wrapped as a one-element list. For example, {"id":1} becomes
// {"events":[{"id":1}]} and [a,b] becomes {"events":[a,b]}.
Json shape_upsert_payload(Json document) {
  if (document.is_object() && document.contains("events")) return document;
  Json payload = Json::object();
  if (document.is_array()) payload["events"] = std::move(document);
  else payload["events"] = Json::array({std::move(document)});
  return payload;
}

// Both failures are usage errors, and the step chooses the wording: "Failed to read" for a read
// failure and "Invalid JSON in" for any other step.
Result<Json> read_upsert_payload(const std::string& path) {
  auto document = read_json_document(path);
  if (!document) {
    const DocumentError& error = document.error();
    const std::string shown = lossy_utf8(path);
    if (error.step == DocumentError::Step::Read)
      return std::unexpected(CliError::usage("Failed to read " + shown + ": " + error.reason));
    return std::unexpected(CliError::usage("Invalid JSON in " + shown + ": " + error.reason));
  }
  return shape_upsert_payload(std::move(*document));
}

// Event commands carry a nested variant, which run_events dispatches.
Result<Output> run_calendar(const GlobalOptions& cli, const CalendarCommands& command) {
  using C = CalendarCommands;
  return std::visit(Overloaded{
                        [&](const C::Events& c) { return run_events(cli, c.command); },
                        [&](const C::MeetingPrep& c) { return meeting_prep(cli, c.args); },
                    },
                    command.choice);
}

}  // namespace torv
