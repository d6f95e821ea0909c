/*
 * Declares the argument records and command variants of the `contacts` tree. Each group holds a
 * `choice` variant whose alternatives wrap either a leaf's `args` or a nested group's `command`,
 * and these match the rows in contacts.cpp one for one. Each write record embeds AgentWriteArgs as
 * `agent`, which the `flatten` rows target.
 */
#pragma once
// Grammar of the `contacts` commands, the one family with nested groups:
// `people` (create, list, get, and the `note` group with add), `orgs`
// (create, list, get), `links` (add) and `open-loops` (list).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "cli/record.hpp"
#include "cli/shared_args.hpp"

namespace torv {

struct ContactPersonCreateArgs {
  std::string name;
  std::optional<std::string> org;
  std::optional<std::string> email;
  // Filled by the agent fields that the create row flattens in.
  AgentWriteArgs agent;
};

// Serves both `contacts people list` and `contacts orgs list`.
struct ContactListArgs {
  std::optional<std::string> query;
  bool open_loops = false;
  // These initialisers match the default texts "50" and "0" in contact_list_fields.
  std::uint64_t limit = 50;
  std::uint64_t offset = 0;
};

struct ContactGetArgs {
  std::string id;
  std::optional<std::string> include;
};

struct ContactNoteAddArgs {
  std::string id;
  std::string body;
  std::optional<std::string> source_id;
  AgentWriteArgs agent;
};

struct ContactOrgCreateArgs {
  std::string name;
  std::optional<std::string> domain;
  AgentWriteArgs agent;
};

struct ContactLinkAddArgs {
  std::string id;
  std::string source_type;
  std::string source_id;
  AgentWriteArgs agent;
};

struct ContactOpenLoopsListArgs {
  std::optional<std::string> person;
  std::optional<std::string> org;
};

struct ContactNoteCommands {
  struct Add {
    ContactNoteAddArgs args;
  };
  // A one-alternative variant keeps this group shaped like the others: a `choice` over wrapper
  // structs.
  std::variant<Add> choice;
};

struct ContactPeopleCommands {
  struct Create {
    ContactPersonCreateArgs args;
  };
  struct List {
    ContactListArgs args;
  };
  struct Get {
    ContactGetArgs args;
  };
  struct Note {
    // Note wraps a nested group in `command`, the same form the alternatives of ContactCommands
    // use.
    ContactNoteCommands command;
  };
  std::variant<Create, List, Get, Note> choice;
};

struct ContactOrgCommands {
  struct Create {
    ContactOrgCreateArgs args;
  };
  struct List {
    ContactListArgs args;
  };
  struct Get {
    // Orgs are fetched with the shared StatusGetArgs, while people use ContactGetArgs.
    StatusGetArgs args;
  };
  std::variant<Create, List, Get> choice;
};

struct ContactLinkCommands {
  struct Add {
    ContactLinkAddArgs args;
  };
  std::variant<Add> choice;
};

struct ContactOpenLoopCommands {
  struct List {
    ContactOpenLoopsListArgs args;
  };
  std::variant<List> choice;
};

struct ContactCommands {
  struct People {
    ContactPeopleCommands command;
  };
  struct Orgs {
    ContactOrgCommands command;
  };
  struct Links {
    ContactLinkCommands command;
  };
  struct OpenLoops {
    ContactOpenLoopCommands command;
  };
  std::variant<People, Orgs, Links, OpenLoops> choice;
};

}  // namespace torv

namespace torv::cli {
std::span<const SubcommandRow<ContactCommands>> contact_command_rows();
}  // namespace torv::cli
