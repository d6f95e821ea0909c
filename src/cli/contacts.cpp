/*
 * Builds the nested `contacts` grammar: leaf field tables, four group tables, and a top table that
 * joins the groups to ContactCommands. A group row names another rows function instead of a field
 * table, which is how `people note add` sits three levels below `contacts`. The write commands
 * splice in the shared agent fields with `flatten`, aimed at their `agent` member. Only
 * contact_command_rows is visible outside this file; the others live in the anonymous namespace.
 */
#include "cli/contacts.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {
namespace {

std::span<const Field<ContactPersonCreateArgs>> contact_person_create_fields() {
  using R = ContactPersonCreateArgs;
  static constexpr Field<R> rows[] = {
      required_text("name", "NAME", &R::name),
      optional_text("org", "ORG_ID", &R::org),
      optional_text("email", "EMAIL", &R::email),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

// One table serves both `people list` and `orgs list`, so an option added here appears under both
// commands.
std::span<const Field<ContactListArgs>> contact_list_fields() {
  using R = ContactListArgs;
  static constexpr Field<R> rows[] = {
      optional_text("query", "TEXT", &R::query),
      flag("open_loops", &R::open_loops),
      unsigned_count("limit", "N", &R::limit, "50"),
      unsigned_count("offset", "N", &R::offset, "0"),
  };
  return rows;
}

std::span<const Field<ContactGetArgs>> contact_get_fields() {
  using R = ContactGetArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "PERSON_ID", &R::id),
      optional_text("include", "FIELDS", &R::include),
  };
  return rows;
}

std::span<const Field<ContactNoteAddArgs>> contact_note_add_fields() {
  using R = ContactNoteAddArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "PERSON_ID", &R::id),
      required_text("body", "TEXT", &R::body),
      optional_text("source_id", "ID", &R::source_id),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<ContactOrgCreateArgs>> contact_org_create_fields() {
  using R = ContactOrgCreateArgs;
  static constexpr Field<R> rows[] = {
      required_text("name", "NAME", &R::name),
      optional_text("domain", "DOMAIN", &R::domain),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<ContactLinkAddArgs>> contact_link_add_fields() {
  using R = ContactLinkAddArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "CONTACT_ID", &R::id),
      required_text("source_type", "TYPE", &R::source_type),
      required_text("source_id", "ID", &R::source_id),
      flatten<&R::agent, agent_write_fields>(),
  };
  return rows;
}

std::span<const Field<ContactOpenLoopsListArgs>> contact_open_loops_list_fields() {
  using R = ContactOpenLoopsListArgs;
  static constexpr Field<R> rows[] = {
      optional_text("person", "PERSON_ID", &R::person),
      optional_text("org", "ORG_ID", &R::org),
  };
  return rows;
}

// The leaves of this family have no about texts.
std::span<const SubcommandRow<ContactNoteCommands>> contact_note_command_rows() {
  using S = ContactNoteCommands;
  static constexpr SubcommandRow<S> rows[] = {subcommand<S, S::Add, contact_note_add_fields>("add")};
  return rows;
}

std::span<const SubcommandRow<ContactPeopleCommands>> contact_people_command_rows() {
  using S = ContactPeopleCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Create, contact_person_create_fields>("create"),
      subcommand<S, S::List, contact_list_fields>("list"),
      subcommand<S, S::Get, contact_get_fields>("get"),
      subcommand<S, S::Note, contact_note_command_rows>("note"),
  };
  return rows;
}

std::span<const SubcommandRow<ContactOrgCommands>> contact_org_command_rows() {
  using S = ContactOrgCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Create, contact_org_create_fields>("create"),
      subcommand<S, S::List, contact_list_fields>("list"),
      subcommand<S, S::Get, status_get_fields>("get"),
  };
  return rows;
}

std::span<const SubcommandRow<ContactLinkCommands>> contact_link_command_rows() {
  using S = ContactLinkCommands;
  // Each single-row group still has its own one-alternative variant, so adding a subcommand needs
  // both a new alternative in contacts.hpp and a new row here.
  static constexpr SubcommandRow<S> rows[] = {subcommand<S, S::Add, contact_link_add_fields>("add")};
  return rows;
}

std::span<const SubcommandRow<ContactOpenLoopCommands>> contact_open_loop_command_rows() {
  using S = ContactOpenLoopCommands;
  static constexpr SubcommandRow<S> rows[] = {subcommand<S, S::List, contact_open_loops_list_fields>("list")};
  return rows;
}

}  // namespace

std::span<const SubcommandRow<ContactCommands>> contact_command_rows() {
  using S = ContactCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::People, contact_people_command_rows>("people", "Manage people contacts."),
      subcommand<S, S::Orgs, contact_org_command_rows>("orgs", "Manage organization contacts."),
      subcommand<S, S::Links, contact_link_command_rows>("links", "Manage contact source links."),
      subcommand<S, S::OpenLoops, contact_open_loop_command_rows>("open-loops", "List open loops by contact."),
  };
  return rows;
}

}  // namespace torv::cli
