"""`torv projects` end to end: the exact request and output of every command."""

import unittest

from cases import CaseTest, with_velt

PROJECT = {"project": {"id": "P-9", "title": "Roadmap", "status": "active"}}
PROJECT_HUMAN = "Project result ready.\nID: P-9\nName: Roadmap\nStatus: active\n"
PROJECTS = {"data": {"projects": [{"id": "P-1"}, {"id": "P-2"}], "total": 2}}
PROJECTS_HUMAN = "Projects result ready.\nProjects: 2\n"
LIMIT_ERROR = ("--limit must be at least 1.", 2, None, None)
ACTOR_ERROR = ("--actor must use TYPE:ID, for example --actor agent:tobble.", 2, None, None)
NO_TOKEN = {"TORV_TOKEN": None}


def record(name, argv, request, label, reply=PROJECT, human=PROJECT_HUMAN, **extra):
    return {"name": name, "argv": argv, "request": request, "label": label, "reply": reply, "human": human,
            **extra}


def refused(name, argv, error, **extra):
    return {"name": name, "argv": argv, "request": None, "error": error, **extra}


class ProjectsTest(CaseTest):
    json_args = ("--json",)

    def test_create(self):
        self.run_cases([
            record("one title word, defaults", ["projects", "create", "Roadmap"],
                   ("POST", "/api/cli/projects",
                    with_velt({"title": "Roadmap", "status": "active", "visibility": "private"})),
                   "projects.create"),
            record("no title words", ["projects", "create"],
                   ("POST", "/api/cli/projects",
                    with_velt({"title": "", "status": "active", "visibility": "private"})),
                   "projects.create"),
            record("every option; raw status, trimmed summary, normalised tags",
                   ["projects", "create", " Board ", "memo", "--summary", "  Q3 plan  ", "--status", " draft ",
                    "--visibility", "team", "--tag", "#Work, work", "--tag", "Home", "--source-type", " email ",
                    "--source-id", "s-1", "--actor", " agent : tobble ", "--idempotency-key", " k1 ",
                    "--preference-snapshot-id", "ps-1"],
                   ("POST", "/api/cli/projects",
                    with_velt({"title": "Board  memo", "summary": "Q3 plan", "status": " draft ",
                               "visibility": "team", "tags": ["Work", "Home"], "source_type": "email",
                               "source_id": "s-1", "actor": {"type": "agent", "id": "tobble"},
                               "idempotency_key": "k1", "preference_snapshot_id": "ps-1"})),
                   "projects.create"),
            record("blank summary and actor are left out", ["projects", "create", "X", "--summary", "   ",
                                                             "--actor", "  "],
                   ("POST", "/api/cli/projects",
                    with_velt({"title": "X", "status": "active", "visibility": "private"})),
                   "projects.create"),
            refused("actor without colon, before any configuration", ["projects", "create", "X", "--actor", "agent"],
                    ACTOR_ERROR, env=NO_TOKEN),
            refused("actor with an empty id", ["projects", "create", "X", "--actor", "agent:"],
                    ("--actor must include a non-empty type and id.", 2, None, None)),
        ])

    def test_list(self):
        self.run_cases([
            record("defaults", ["projects", "list"], ("GET", "/api/cli/projects?limit=50&offset=0", None),
                   "projects.list", reply=PROJECTS, human=PROJECTS_HUMAN),
            record("filters in order",
                   ["projects", "list", "--status", "active,paused", "--status", " active ", "--visibility", "team",
                    "--query", "  board memo ", "--include-archived", "--limit", "5", "--offset", "10"],
                   ("GET", "/api/cli/projects?status=active%2Cpaused&visibility=team&query=board%20memo"
                           "&include_archived=true&limit=5&offset=10", None),
                   "projects.list", reply=PROJECTS, human=PROJECTS_HUMAN),
            record("blank query sends no pair", ["projects", "list", "--query", "   "],
                   ("GET", "/api/cli/projects?limit=50&offset=0", None),
                   "projects.list", reply=[1, 2], human="Projects result ready.\n"),
            refused("limit 0 without a token", ["projects", "list", "--limit", "0"], LIMIT_ERROR, env=NO_TOKEN),
        ])

    def test_get_update_archive(self):
        self.run_cases([
            record("get", ["projects", "get", "P-9"], ("GET", "/api/cli/projects/P-9", None), "projects.get"),
            record("get encodes the id", ["projects", "get", "a/b c"], ("GET", "/api/cli/projects/a%2Fb%20c", None),
                   "projects.get"),
            record("a dot-dot id stays in its segment", ["projects", "get", ".."],
                   ("GET", "/api/cli/projects/%2E%2E", None), "projects.get"),
            record("update with no options", ["projects", "update", "P-9"],
                   ("PATCH", "/api/cli/projects/P-9", with_velt({})), "projects.update"),
            record("update trims every field",
                   ["projects", "update", "P-9", "--title", " New ", "--summary", "s", "--status", " paused ",
                    "--visibility", "  ", "--tag", "#a,#A,b", "--idempotency-key", "k"],
                   ("PATCH", "/api/cli/projects/P-9",
                    with_velt({"title": "New", "summary": "s", "status": "paused", "tags": ["a", "b"],
                               "idempotency_key": "k"})),
                   "projects.update"),
            refused("update with a bad actor", ["projects", "update", "P-9", "--actor", ":x"],
                    ("--actor must include a non-empty type and id.", 2, None, None)),
            record("archive without --confirm", ["projects", "archive", "P-9"],
                   ("POST", "/api/cli/projects/P-9/archive", with_velt({"confirm": False})), "projects.archive"),
            record("archive with --confirm and an actor", ["projects", "archive", "P/9", "--confirm",
                                                            "--actor", "user:u1"],
                   ("POST", "/api/cli/projects/P%2F9/archive",
                    with_velt({"confirm": True, "actor": {"type": "user", "id": "u1"}})), "projects.archive"),
            refused("archive with a bad actor", ["projects", "archive", "P-9", "--actor", "x"], ACTOR_ERROR),
        ])

    def test_service_errors_pass_through(self):
        self.run_cases([
            {"name": "404 with detail", "argv": ["projects", "get", "P-0"],
             "rule": {"status": 404, "body_json": {"detail": "Project not found"}},
             "request": ("GET", "/api/cli/projects/P-0", None),
             "error": ("Project not found", 5, 404, {"detail": "Project not found"})},
            {"name": "500 on a write", "argv": ["projects", "archive", "P-9"],
             "rule": {"status": 500, "body_json": {"error": {"message": "archive failed"}}},
             "request": ("POST", "/api/cli/projects/P-9/archive", with_velt({"confirm": False})),
             "error": ("archive failed", 1, 500, {"error": {"message": "archive failed"}})},
        ])

if __name__ == "__main__":
    unittest.main()
