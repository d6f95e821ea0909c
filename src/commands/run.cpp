#include "commands/run.hpp"

#include "cli/root.hpp"
#include "commands/assertions.hpp"
#include "commands/auth.hpp"
#include "commands/briefs.hpp"
#include "commands/calendar.hpp"
#include "commands/capture.hpp"
#include "commands/contacts.hpp"
#include "commands/jobs.hpp"
#include "commands/preferences.hpp"
#include "commands/projects.hpp"
#include "commands/reminders.hpp"
#include "commands/search.hpp"
#include "commands/source_links.hpp"
#include "commands/task_assertions.hpp"
#include "commands/tasks.hpp"
#include "commands/topics.hpp"
#include "output/version.hpp"
#include "runtime/overloaded.hpp"

namespace torv {
Result<std::string> run(Cli cli) {
  using C = Commands;
  const Cli& c = cli;
  return std::visit(
      Overloaded{
          [&](const C::Auth& a) { return run_auth(c, a.command); },
          [&](const C::Jobs& a) { return run_jobs(c, a.command); },
          [&](const C::Capture& a) { return run_capture(c, a.command); },
          [&](const C::Search& a) { return run_search(c, a.args); },
          [&](const C::Ask& a) { return run_ask(c, a.args); },
          [&](const C::Topics& a) { return run_topics(c, a.command); },
          [&](const C::Projects& a) { return run_projects(c, a.command); },
          [&](const C::Assertions& a) { return run_assertions(c, a.command); },
          [&](const C::TaskAssertions& a) { return run_task_assertions(c, a.command); },
          [&](const C::Tasks& a) { return run_tasks(c, a.command); },
          [&](const C::Reminders& a) { return run_reminders(c, a.command); },
          [&](const C::Contacts& a) { return run_contacts(c, a.command); },
          [&](const C::Preferences& a) { return run_preferences(c, a.command); },
          [&](const C::Briefs& a) { return run_briefs(c, a.command); },
          [&](const C::Calendar& a) { return run_calendar(c, a.command); },
          [&](const C::SourceLinks& a) { return run_source_links(c, a.command); },
          [&](const C::Version&) { return render_version(c.effective_output()); },
      },
      c.command.choice);
}

}  // namespace torv
