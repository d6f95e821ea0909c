/*
 * Runs the `briefs` subcommands: each kind builds a JSON body and POSTs it to its own path under
 * /api/cli/briefs/. The reply is rendered under the label briefs.<kind> with the shared title.
 * run_briefs visits the parsed variant to pick the kind, and request errors are returned as they
 * come.
 */
#include "commands/briefs.hpp"

#include "cli/briefs.hpp"
#include "cli/global_options.hpp"
#include "commands/payload.hpp"
#include "commands/request.hpp"
#include "runtime/overloaded.hpp"

namespace torv {
namespace {

constexpr std::string_view kTitle = "Brief";

// "since" is always sent: the value as given, or null when not given.
Json since_value(const std::optional<std::string>& since) { return since ? Json(*since) : Json(nullptr); }

// refresh is always sent, false included; date is sent only when given.
Result<Output> daily(const GlobalOptions& cli, const BriefDailyArgs& args) {
  Json body = Json::object();
  insert_optional_string(body, "date", args.date);
  body["refresh"] = args.refresh;
  return post_and_render(cli, {"briefs.daily", kTitle}, "/api/cli/briefs/daily", std::move(body));
}

// project_id and since are always present, and since is null when no value was given.
Result<Output> project(const GlobalOptions& cli, const BriefProjectArgs& args) {
  Json body = Json::object();
  body["project_id"] = args.project_id;
  body["since"] = since_value(args.since);
  body["refresh"] = args.refresh;
  return post_and_render(cli, {"briefs.project", kTitle}, "/api/cli/briefs/project", std::move(body));
}

// The contact id is sent as given, with no trimming or check.
Result<Output> contact(const GlobalOptions& cli, const BriefContactArgs& args) {
  Json body = Json::object();
  body["contact_id"] = args.contact_id;
  body["refresh"] = args.refresh;
  return post_and_render(cli, {"briefs.contact", kTitle}, "/api/cli/briefs/contact", std::move(body));
}

// The path uses "meeting-prep" with a hyphen while the label uses an underscore. The event id
// travels in the body, not the path.
Result<Output> meeting_prep(const GlobalOptions& cli, const BriefMeetingPrepArgs& args) {
  Json body = Json::object();
  body["event_id"] = args.event_id;
  body["refresh"] = args.refresh;
  return post_and_render(cli, {"briefs.meeting_prep", kTitle}, "/api/cli/briefs/meeting-prep", std::move(body));
}

// There is no refresh here; scope is always sent, alongside a since that may be null.
Result<Output> what_changed(const GlobalOptions& cli, const BriefWhatChangedArgs& args) {
  Json body = Json::object();
  body["since"] = since_value(args.since);
  body["scope"] = args.scope;
  return post_and_render(cli, {"briefs.what_changed", kTitle}, "/api/cli/briefs/what-changed", std::move(body));
}

}  // namespace

Result<Output> run_briefs(const GlobalOptions& cli, const BriefCommands& command) {
  using B = BriefCommands;
  return std::visit(Overloaded{
                        [&](const B::Daily& c) { return daily(cli, c.args); },
                        [&](const B::Project& c) { return project(cli, c.args); },
                        [&](const B::Contact& c) { return contact(cli, c.args); },
                        [&](const B::MeetingPrep& c) { return meeting_prep(cli, c.args); },
                        [&](const B::WhatChanged& c) { return what_changed(cli, c.args); },
                    },
                    command.choice);
}

}  // namespace torv
