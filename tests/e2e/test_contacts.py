"""`torv contacts` end to end: the exact request and output of every command."""

import unittest

from cases import CaseTest, with_velt

PERSON = {"person": {"id": "C-1", "display_name": "Zoë Ada", "status": "active"}}
PERSON_HUMAN = "Person result ready.\nID: C-1\nName: Zoë Ada\nStatus: active\n"
ORG = {"org": {"id": "O-1", "title": "Acme"}}
ORG_HUMAN = "Organization result ready.\nID: O-1\nName: Acme\n"
CONTACT = {"person": {"id": "C-1"}, "status": "ok"}
CONTACT_HUMAN = "Contact result ready.\nID: C-1\n"
PEOPLE = {"people": [{"id": "C-1"}, {"id": "C-2"}], "open_loops": [{}]}
ORGS = {"data": {"orgs": [{"id": "O-1"}]}}
LOOPS = {"open_loops": [{"id": "T-1"}, {"id": "T-2"}, {"id": "R-1"}]}
ACTOR_ERROR = ("--actor must use TYPE:ID, for example --actor agent:tobble.", 2, None, None)


def record(name, argv, request, label, reply, human, **extra):
    return {"name": name, "argv": argv, "request": request, "label": label, "reply": reply, "human": human,
            **extra}


def refused(name, argv, error, **extra):
    return {"name": name, "argv": argv, "request": None, "error": error, **extra}


class PeopleTest(CaseTest):
    json_args = ("--json",)

    def test_create(self):
        self.run_cases([
            record("name sent raw as display_name", ["contacts", "people", "create", "--name", " Zoë Ada "],
                   ("POST", "/api/cli/contacts/people", with_velt({"display_name": " Zoë Ada "})),
                   "contacts.people.create", PERSON, PERSON_HUMAN),
            record("org trimmed, blank email left out, write context",
                   ["contacts", "people", "create", "--name", "Ada", "--org", " O-1 ", "--email", "   ",
                    "--actor", "agent:tobble", "--idempotency-key", "k"],
                   ("POST", "/api/cli/contacts/people",
                    with_velt({"display_name": "Ada", "org": "O-1", "actor": {"type": "agent", "id": "tobble"},
                               "idempotency_key": "k"})),
                   "contacts.people.create", PERSON, PERSON_HUMAN),
            refused("bad actor before any configuration",
                    ["contacts", "people", "create", "--name", "Ada", "--actor", "agent"], ACTOR_ERROR,
                    env={"TORV_TOKEN": None}),
        ])

    def test_list_and_get(self):
        self.run_cases([
            record("list defaults", ["contacts", "people", "list"],
                   ("GET", "/api/cli/contacts/people?limit=50&offset=0", None),
                   "contacts.people.list", PEOPLE, "People result ready.\nPeople: 2\nOpen_loops: 1\n"),
            record("list with query, open loops and a limit of 0",
                   ["contacts", "people", "list", "--query", " Ada L ", "--open-loops", "--limit", "0",
                    "--offset", "7"],
                   ("GET", "/api/cli/contacts/people?query=Ada%20L&open_loops=true&limit=0&offset=7", None),
                   "contacts.people.list", PEOPLE, "People result ready.\nPeople: 2\nOpen_loops: 1\n"),
            record("get with a blank include", ["contacts", "people", "get", "p1", "--include", "   "],
                   ("GET", "/api/cli/contacts/people/p1", None), "contacts.people.get", PERSON, PERSON_HUMAN),
            record("get with include kept whole", ["contacts", "people", "get", "p 1", "--include", " notes,links "],
                   ("GET", "/api/cli/contacts/people/p%201?include=notes%2Clinks", None),
                   "contacts.people.get", PERSON, PERSON_HUMAN),
        ])

    def test_note_add(self):
        self.run_cases([
            record("body raw, source reference",
                   ["contacts", "people", "note", "add", "p1", "--body", " Met at the fair ", "--source-id", " s9 "],
                   ("POST", "/api/cli/contacts/p1/notes",
                    with_velt({"body": " Met at the fair ",
                               "source_refs": [{"id": " s9 ", "type": "source_node"}]})),
                   "contacts.note.add", CONTACT, CONTACT_HUMAN),
            record("an empty source id still gives a reference",
                   ["contacts", "people", "note", "add", "p1", "--body", "", "--source-id="],
                   ("POST", "/api/cli/contacts/p1/notes",
                    with_velt({"body": "", "source_refs": [{"id": "", "type": "source_node"}]})),
                   "contacts.note.add", CONTACT, CONTACT_HUMAN),
            record("no source id, no references",
                   ["contacts", "people", "note", "add", "c/1", "--body", "b", "--preference-snapshot-id", "ps"],
                   ("POST", "/api/cli/contacts/c%2F1/notes",
                    with_velt({"body": "b", "preference_snapshot_id": "ps"})),
                   "contacts.note.add", CONTACT, CONTACT_HUMAN),
            refused("bad actor", ["contacts", "people", "note", "add", "p1", "--body", "b", "--actor", "a:"],
                    ("--actor must include a non-empty type and id.", 2, None, None)),
        ])


class OrgsLinksOpenLoopsTest(CaseTest):
    json_args = ("--json",)

    def test_orgs(self):
        self.run_cases([
            record("create", ["contacts", "orgs", "create", "--name", " Acme ", "--domain", " acme.test "],
                   ("POST", "/api/cli/contacts/orgs", with_velt({"name": " Acme ", "domain": "acme.test"})),
                   "contacts.orgs.create", ORG, ORG_HUMAN),
            refused("create with a bad actor", ["contacts", "orgs", "create", "--name", "A", "--actor", "x"],
                    ACTOR_ERROR),
            record("list ignores --open-loops", ["contacts", "orgs", "list", "--open-loops", "--query", "  "],
                   ("GET", "/api/cli/contacts/orgs?limit=50&offset=0", None),
                   "contacts.orgs.list", ORGS, "Organizations result ready.\nOrgs: 1\n"),
            record("get", ["contacts", "orgs", "get", "O-1"], ("GET", "/api/cli/contacts/orgs/O-1", None),
                   "contacts.orgs.get", ORG, ORG_HUMAN),
        ])

    def test_links_and_open_loops(self):
        self.run_cases([
            record("links add sends the source raw",
                   ["contacts", "links", "add", "c/1", "--source-type", " email ", "--source-id", "S-1",
                    "--actor", "user:u1"],
                   ("POST", "/api/cli/contacts/c%2F1/links",
                    with_velt({"source_type": " email ", "source_id": "S-1",
                               "actor": {"type": "user", "id": "u1"}})),
                   "contacts.links.add", CONTACT, CONTACT_HUMAN),
            refused("links add with a bad actor",
                    ["contacts", "links", "add", "c1", "--source-type", "t", "--source-id", "s", "--actor", "u"],
                    ACTOR_ERROR),
            record("open loops with neither option", ["contacts", "open-loops", "list"],
                   ("GET", "/api/cli/contacts/open-loops", None),
                   "contacts.open_loops.list", LOOPS, "Open loops result ready.\nOpen_loops: 3\n"),
            record("open loops of a person and an org",
                   ["contacts", "open-loops", "list", "--person", " C-1 ", "--org", "O-1"],
                   ("GET", "/api/cli/contacts/open-loops?person=C-1&org=O-1", None),
                   "contacts.open_loops.list", LOOPS, "Open loops result ready.\nOpen_loops: 3\n"),
        ])


if __name__ == "__main__":
    unittest.main()
