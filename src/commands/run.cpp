/*
 * Carries out one parsed command by visiting the Cli's command variant and calling the runner of
 * that command's family. Each runner receives the Cli where it expects GlobalOptions, together
 * with the family's subcommand, or its args for search and ask. Version is rendered locally from
 * the effective output mode without any request. Nothing is printed here; the runner's
 * Result<Output> is returned unchanged.
 */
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
Result<Output> run(Cli cli) {
  using C = Commands;
  // Binding the by-value Cli to a const reference gives every lambda the same read-only object to
  // pass on.
  const Cli& c = cli;
  // Every lambda declares Result<Output>, so std::visit sees one return type. A new command
  // alternative without a branch here makes the visit fail to compile.
  return std::visit(Overloaded{
                        [&](const C::Auth& a) -> Result<Output> { return run_auth(c, a.command); },
                        [&](const C::Jobs& a) -> Result<Output> { return run_jobs(c, a.command); },
                        [&](const C::Capture& a) -> Result<Output> { return run_capture(c, a.command); },
                        [&](const C::Search& a) -> Result<Output> { return run_search(c, a.args); },
                        [&](const C::Ask& a) -> Result<Output> { return run_ask(c, a.args); },
                        [&](const C::Topics& a) -> Result<Output> { return run_topics(c, a.command); },
                        [&](const C::Projects& a) -> Result<Output> { return run_projects(c, a.command); },
                        [&](const C::Assertions& a) -> Result<Output> { return run_assertions(c, a.command); },
                        [&](const C::TaskAssertions& a) -> Result<Output> { return run_task_assertions(c, a.command); },
                        [&](const C::Tasks& a) -> Result<Output> { return run_tasks(c, a.command); },
                        [&](const C::Reminders& a) -> Result<Output> { return run_reminders(c, a.command); },
                        [&](const C::Contacts& a) -> Result<Output> { return run_contacts(c, a.command); },
                        [&](const C::Preferences& a) -> Result<Output> { return run_preferences(c, a.command); },
                        [&](const C::Briefs& a) -> Result<Output> { return run_briefs(c, a.command); },
                        [&](const C::Calendar& a) -> Result<Output> { return run_calendar(c, a.command); },
                        [&](const C::SourceLinks& a) -> Result<Output> { return run_source_links(c, a.command); },
                        [&](const C::Version&) -> Result<Output> { return render_version(c.effective_output()); },
                    },
                    c.command.choice);
}

}  // namespace torv
