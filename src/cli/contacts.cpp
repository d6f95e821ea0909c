#include "cli/contacts.hpp"

#include "cli/shared_args_grammar.hpp"

namespace torv::cli {

template <>
std::span<const Field<ContactPersonCreateArgs>> record_fields<ContactPersonCreateArgs>() {
  using R = ContactPersonCreateArgs;
  static constexpr Field<R> rows[] = {
      required_text("name", "NAME", &R::name),
      optional_text("org", "ORG_ID", &R::org),
      optional_text("email", "EMAIL", &R::email),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<ContactListArgs>> record_fields<ContactListArgs>() {
  using R = ContactListArgs;
  static constexpr Field<R> rows[] = {
      optional_text("query", "TEXT", &R::query),
      flag("open_loops", &R::open_loops),
      unsigned_count("limit", "N", &R::limit, "50"),
      unsigned_count("offset", "N", &R::offset, "0"),
  };
  return rows;
}

template <>
std::span<const Field<ContactGetArgs>> record_fields<ContactGetArgs>() {
  using R = ContactGetArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "PERSON_ID", &R::id),
      optional_text("include", "FIELDS", &R::include),
  };
  return rows;
}

template <>
std::span<const Field<ContactNoteAddArgs>> record_fields<ContactNoteAddArgs>() {
  using R = ContactNoteAddArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "PERSON_ID", &R::id),
      required_text("body", "TEXT", &R::body),
      optional_text("source_id", "ID", &R::source_id),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<ContactOrgCreateArgs>> record_fields<ContactOrgCreateArgs>() {
  using R = ContactOrgCreateArgs;
  static constexpr Field<R> rows[] = {
      required_text("name", "NAME", &R::name),
      optional_text("domain", "DOMAIN", &R::domain),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<ContactLinkAddArgs>> record_fields<ContactLinkAddArgs>() {
  using R = ContactLinkAddArgs;
  static constexpr Field<R> rows[] = {
      positional("id", "CONTACT_ID", &R::id),
      required_text("source_type", "TYPE", &R::source_type),
      required_text("source_id", "ID", &R::source_id),
      flatten(&R::agent),
  };
  return rows;
}

template <>
std::span<const Field<ContactOpenLoopsListArgs>> record_fields<ContactOpenLoopsListArgs>() {
  using R = ContactOpenLoopsListArgs;
  static constexpr Field<R> rows[] = {
      optional_text("person", "PERSON_ID", &R::person),
      optional_text("org", "ORG_ID", &R::org),
  };
  return rows;
}

// The leaves of this family have no about texts.
template <>
std::span<const SubcommandRow<ContactNoteCommands>> subcommand_rows<ContactNoteCommands>() {
  using S = ContactNoteCommands;
  static constexpr SubcommandRow<S> rows[] = {subcommand<S, S::Add>("add")};
  return rows;
}

template <>
std::span<const SubcommandRow<ContactPeopleCommands>> subcommand_rows<ContactPeopleCommands>() {
  using S = ContactPeopleCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Create>("create"),
      subcommand<S, S::List>("list"),
      subcommand<S, S::Get>("get"),
      subcommand<S, S::Note>("note"),
  };
  return rows;
}

template <>
std::span<const SubcommandRow<ContactOrgCommands>> subcommand_rows<ContactOrgCommands>() {
  using S = ContactOrgCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::Create>("create"),
      subcommand<S, S::List>("list"),
      subcommand<S, S::Get>("get"),
  };
  return rows;
}

template <>
std::span<const SubcommandRow<ContactLinkCommands>> subcommand_rows<ContactLinkCommands>() {
  using S = ContactLinkCommands;
  static constexpr SubcommandRow<S> rows[] = {subcommand<S, S::Add>("add")};
  return rows;
}

template <>
std::span<const SubcommandRow<ContactOpenLoopCommands>> subcommand_rows<ContactOpenLoopCommands>() {
  using S = ContactOpenLoopCommands;
  static constexpr SubcommandRow<S> rows[] = {subcommand<S, S::List>("list")};
  return rows;
}

template <>
std::span<const SubcommandRow<ContactCommands>> subcommand_rows<ContactCommands>() {
  using S = ContactCommands;
  static constexpr SubcommandRow<S> rows[] = {
      subcommand<S, S::People>("people", "Manage people contacts."),
      subcommand<S, S::Orgs>("orgs", "Manage organization contacts."),
      subcommand<S, S::Links>("links", "Manage contact source links."),
      subcommand<S, S::OpenLoops>("open-loops", "List open loops by contact."),
  };
  return rows;
}

}  // namespace torv::cli
