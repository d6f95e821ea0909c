"""`torv assertions` end to end: the request each command sends and its output."""

import unittest

from cases import CaseTest

V = {"velt_id": "velt-1"}
ONE_REPLY = {"data": {"assertion": {"id": "A1", "title": "Launch", "status": "pending"}, "project": "P1"}}
ONE_HUMAN = "Assertion result ready.\nID: A1\nName: Launch\nStatus: pending\n"
MANY_REPLY = {"assertions": [{"id": "A1"}, {"id": "A2"}, {"id": "A3"}], "projects": "none"}
MANY_HUMAN = "Assertions result ready.\nAssertions: 3\n"
NO_CONFIG = {"env": {"TORV_TOKEN": None}, "config_text": "{not json"}


def get(target):
    return {"method": "GET", "target": target}


def post(target, body):
    return {"method": "POST", "target": target, "body_json": body}


def list_case(name, argv, target):
    return {"name": name, "argv": ["assertions", "list", *argv], "request": get(target),
            "label": "assertions.list", "reply": MANY_REPLY, "human": MANY_HUMAN}


def one_case(name, argv, request, label, **extra):
    case = {"name": name, "argv": ["assertions", *argv], "request": request, "label": label,
            "reply": ONE_REPLY, "human": ONE_HUMAN}
    case.update(extra)
    return case


READ_CASES = [
    list_case("list without options", [], "/api/cli/assertions?kind=project&limit=50&offset=0"),
    list_case("list of a kind and statuses", ["--kind", "task", "--status", "pending,confirmed"],
              "/api/cli/assertions?kind=task&status=pending%2Cconfirmed&limit=50&offset=0"),
    list_case("list sends the kind unchanged and trims the project",
              ["--kind", " a b ", "--status", " ", "--project-id", " P1 ", "--limit", "3", "--offset", "9"],
              "/api/cli/assertions?kind=%20a%20b%20&project_id=P1&limit=3&offset=9"),
    list_case("list with an empty kind", ["--kind="], "/api/cli/assertions?kind=&limit=50&offset=0"),
    {"name": "list limit 0 is refused before the configuration", "argv": ["assertions", "list", "--limit", "0"],
     "error": ("--limit must be at least 1.", 2), **NO_CONFIG},
    one_case("get one", ["get", "A1"], get("/api/cli/assertions/A1"), "assertions.get"),
    one_case("get of a failing service", ["get", "A1"], get("/api/cli/assertions/A1"), "assertions.get",
             rule={"status": 500, "body_json": {"detail": 5, "error": {"message": "boom"}}},
             error=("boom", 1, 500, {"detail": 5, "error": {"message": "boom"}})),
]

WRITE_CASES = [
    one_case("confirm without options", ["confirm", "A1"], post("/api/cli/assertions/A1/confirm", V),
             "assertions.confirm"),
    one_case("confirm with every option",
             ["confirm", "A/1", "--project-id", " P1 ", "--title", "T", "--summary", " s ", "--status", "active",
              "--visibility", "team", "--reason", "ok", "--actor", "agent:tobble", "--idempotency-key", "k",
              "--preference-snapshot-id", "S"],
             post("/api/cli/assertions/A%2F1/confirm", {
                 "project_id": "P1", "title": "T", "summary": "s", "status": "active", "visibility": "team",
                 "reason": "ok", "actor": {"type": "agent", "id": "tobble"}, "idempotency_key": "k",
                 "preference_snapshot_id": "S", **V}), "assertions.confirm"),
    {"name": "confirm with an actor without a type", "argv": ["assertions", "confirm", "A1", "--actor", ":x"],
     "error": ("--actor must include a non-empty type and id.", 2)},
    one_case("deny with a blank reason", ["deny", "A1", "--reason", "  "], post("/api/cli/assertions/A1/deny", V),
             "assertions.deny"),
    one_case("deny with a reason", ["deny", "--reason", "dup", "A1"],
             post("/api/cli/assertions/A1/deny", {"reason": "dup", **V}), "assertions.deny"),
    one_case("merge sends target and mode unchanged", ["merge", "A1", "--target-project-id", " P1 "],
             post("/api/cli/assertions/A1/merge", {"target_project_id": " P1 ", "merge_mode": "attach_only", **V}),
             "assertions.merge"),
    one_case("attach posts to attach under the merge label", ["attach", "A1", "--target-project-id", "P1"],
             post("/api/cli/assertions/A1/attach", {"target_project_id": "P1", "merge_mode": "attach_only", **V}),
             "assertions.merge"),
    one_case("attach with every option",
             ["attach", "A1", "--target-project-id", "P1", "--merge-mode", "", "--title", " T ", "--summary", "S",
              "--status", "done", "--visibility", " ", "--reason", "r", "--idempotency-key", "k"],
             post("/api/cli/assertions/A1/attach", {
                 "target_project_id": "P1", "merge_mode": "", "title": "T", "summary": "S", "status": "done",
                 "reason": "r", "idempotency_key": "k", **V}), "assertions.merge"),
    one_case("delegate without a target is sent", ["delegate", "A1"], post("/api/cli/assertions/A1/delegate", V),
             "assertions.delegate"),
    one_case("delegate to an agent and a user",
             ["delegate", "A1", "--to-agent", " a ", "--to-user", "u", "--note", "n"],
             post("/api/cli/assertions/A1/delegate", {"to_agent": "a", "to_user": "u", "note": "n", **V}),
             "assertions.delegate"),
]


class AssertionsTest(CaseTest):
    json_args = ("--json",)

    def test_list_and_get(self):
        self.run_cases(READ_CASES)

    def test_reviews(self):
        self.run_cases(WRITE_CASES)


if __name__ == "__main__":
    unittest.main()
