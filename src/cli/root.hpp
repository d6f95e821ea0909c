#pragma once
// The root command `torv`: the parsed command line `Cli`, the top-level
// command set `Commands`, and the parse of the process arguments.
#include <expected>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli/assertions.hpp"
#include "cli/auth.hpp"
#include "cli/briefs.hpp"
#include "cli/calendar.hpp"
#include "cli/capture.hpp"
#include "cli/contacts.hpp"
#include "cli/global_options.hpp"
#include "cli/jobs.hpp"
#include "cli/parser.hpp"
#include "cli/preferences.hpp"
#include "cli/projects.hpp"
#include "cli/reminders.hpp"
#include "cli/search.hpp"
#include "cli/source_links.hpp"
#include "cli/task_assertions.hpp"
#include "cli/tasks.hpp"
#include "cli/topics.hpp"

namespace torv {

// The top-level commands, in help and dispatch order.
struct Commands {
  struct Auth {
    AuthCommands command;
  };
  struct Jobs {
    JobCommands command;
  };
  struct Capture {
    CaptureCommands command;
  };
  struct Search {
    SearchArgs args;
  };
  struct Ask {
    AskArgs args;
  };
  struct Topics {
    TopicCommands command;
  };
  struct Projects {
    ProjectCommands command;
  };
  struct Assertions {
    AssertionCommands command;
  };
  struct TaskAssertions {
    TaskAssertionCommands command;
  };
  struct Tasks {
    TaskCommands command;
  };
  struct Reminders {
    ReminderCommands command;
  };
  struct Contacts {
    ContactCommands command;
  };
  struct Preferences {
    PreferenceCommands command;
  };
  struct Briefs {
    BriefCommands command;
  };
  struct Calendar {
    CalendarCommands command;
  };
  struct SourceLinks {
    SourceLinkCommands command;
  };
  struct Version {};

  std::variant<Auth, Jobs, Capture, Search, Ask, Topics, Projects, Assertions, TaskAssertions, Tasks, Reminders,
               Contacts, Preferences, Briefs, Calendar, SourceLinks, Version>
      choice;
};

// The parsed command line: the global options, the chosen command, and where
// the process arguments hold secrets (tokens, a URL's password).
struct Cli : GlobalOptions {
  Commands command;
  std::vector<cli::ArgumentBytes> secret_arguments;
};

// The whole command tree of `torv`, built anew at each call.
cli::CommandDecl build_root_command();

// Parses the process arguments (the first being the program path).
std::expected<Cli, cli::ParseError> parse_cli(std::span<const std::string> args);

}  // namespace torv

namespace torv::cli {
// The tables of the root: its global options and its commands.
std::span<const Field<GlobalOptions>> global_option_fields();
std::span<const SubcommandRow<Commands>> command_rows();
}  // namespace torv::cli
