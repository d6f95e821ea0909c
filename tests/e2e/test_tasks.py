"""`torv tasks` end to end: the request each command sends and its output."""

import json
import unittest

from cases import CaseTest, compact, headers
from harness import run_torv, torv_env

V = {"velt_id": "velt-1"}
TASK_REPLY = {"data": {"task": {"id": "T1", "title": "Buy milk", "status": "open"}}}
TASK_HUMAN = "Task result ready.\nID: T1\nName: Buy milk\nStatus: open\n"
LIST_REPLY = {"tasks": [{"id": "T1"}, {"id": "T2"}], "total": 2}
LIST_HUMAN = "Tasks result ready.\nTasks: 2\n"
# Checks come before the configuration is read: a broken file and no token change nothing.
NO_CONFIG = {"env": {"TORV_TOKEN": None}, "config_text": "{not json"}
NOT_AUTHENTICATED = ("Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN.", 4, 401)
DELEGATE_TARGET = ("tasks delegate requires --to-agent, --to-user, or --to-contact.", 2)
# Texts from the service that would retitle the terminal, clear it, write the
# clipboard (OSC 52) and start a C1 control sequence; human mode shows them.
TERMINAL_CONTROLS = "\x1b]0;pwned\x07\x1b[2J\x1b]52;c;SGk=\x07\u009b31m\r\x7f!"
SHOWN_CONTROLS = "\\u001b]0;pwned\\u0007\\u001b[2J\\u001b]52;c;SGk=\\u0007\\u009b31m\\u000d\\u007f!"
FIFO_CONFIG = json.dumps({"profiles": {"default": {"auth": {"access_token": "fifo-tok"}}}}).encode()


def get(target):
    return {"method": "GET", "target": target}


def post(target, body):
    return {"method": "POST", "target": target, "body_json": body}


def task_case(name, argv, request, label, **extra):
    case = {"name": name, "argv": ["tasks", *argv], "request": request, "label": label,
            "reply": TASK_REPLY, "human": TASK_HUMAN}
    case.update(extra)
    return case


LIST_CASES = [
    {"name": "list with the configuration from a named pipe whose writer comes late",
     "argv": ["--config", "{HOME}/config.fifo", "tasks", "list"], "env": {"TORV_TOKEN": None},
     "fifos": {"config.fifo": FIFO_CONFIG},
     "request": {"method": "GET", "target": "/api/cli/tasks?limit=50&offset=0",
                 "headers": headers(token="fifo-tok", content_type=None)},
     "label": "tasks.list", "reply": LIST_REPLY, "human": LIST_HUMAN},
    {"name": "list with one status", "argv": ["tasks", "list", "--status", "open"],
     "request": get("/api/cli/tasks?status=open&limit=50&offset=0"),
     "label": "tasks.list", "reply": LIST_REPLY, "human": LIST_HUMAN},
    {"name": "list statuses and tags are cleaned",
     "argv": ["tasks", "list", "--status", "open,done", "--status", "open", "--tag", "#Home, home"],
     "request": get("/api/cli/tasks?status=open%2Cdone&tags=Home&limit=50&offset=0"),
     "label": "tasks.list", "reply": LIST_REPLY, "human": LIST_HUMAN},
    {"name": "list every filter, trimmed, blanks left out",
     "argv": ["tasks", "list", "--due-before", " 2025-01-01T00:00:00Z ", "--due-after", "  ",
              "--stale-before", "2024-12-01", "--project-id", "P 1", "--assignee-user-id", "u/1",
              "--tag", "a", "--tag", "#b,,c", "--limit", "7", "--offset", "0"],
     "request": get("/api/cli/tasks?due_before=2025-01-01T00%3A00%3A00Z&stale_before=2024-12-01"
                    "&project_id=P%201&assignee_user_id=u%2F1&tags=a%2Cb%2Cc&limit=7&offset=0"),
     "label": "tasks.list", "reply": LIST_REPLY, "human": LIST_HUMAN},
    {"name": "list reply that is an array",
     "argv": ["tasks", "list", "--offset", "20"], "request": get("/api/cli/tasks?limit=50&offset=20"),
     "label": "tasks.list", "reply": [1, 2], "human": "Tasks result ready.\n"},
    {"name": "list limit 0 is refused before the configuration", "argv": ["tasks", "list", "--limit", "0"],
     "error": ("--limit must be at least 1.", 2), **NO_CONFIG},
]

GET_CASES = [
    task_case("get encodes the id as one segment", ["get", "a/b c"], get("/api/cli/tasks/a%2Fb%20c"), "tasks.get"),
    task_case("get with the reply's own type replaced", ["get", "t1"], get("/api/cli/tasks/t1"), "tasks.get",
              reply={"type": "task", "id": "t1"}, human="Task result ready.\n"),
    task_case("get with the quiet flags changes nothing", ["get", "T1", "--no-color", "--quiet", "--verbose"],
              get("/api/cli/tasks/T1"), "tasks.get"),
    {"name": "get without a token", "argv": ["tasks", "get", "X"], "env": {"TORV_TOKEN": None},
     "error": NOT_AUTHENTICATED},
    {"name": "get without a velt", "argv": ["tasks", "get", "X"], "env": {"TORV_VELT_ID": ""},
     "error": ("Missing velt context. Pass --velt-id, set TORV_VELT_ID, or store velt_id in the selected profile.", 2)},
    {"name": "get of an unknown task", "argv": ["tasks", "get", "T404"], "request": get("/api/cli/tasks/T404"),
     "rule": {"status": 404, "body_json": {"detail": "Task not found"}},
     "error": ("Task not found", 5, 404, {"detail": "Task not found"})},
    task_case("get of a task whose texts hold terminal controls", ["get", "T1"], get("/api/cli/tasks/T1"),
              "tasks.get", reply={"task": {"id": "T1" + TERMINAL_CONTROLS, "title": TERMINAL_CONTROLS,
                                           "status": "open"}},
              human=f"Task result ready.\nID: T1{SHOWN_CONTROLS}\nName: {SHOWN_CONTROLS}\nStatus: open\n"),
    {"name": "get with an error text that holds terminal controls", "argv": ["tasks", "get", "T1"],
     "request": get("/api/cli/tasks/T1"), "rule": {"status": 409, "body_json": {"detail": TERMINAL_CONTROLS}},
     "error": ({"human": SHOWN_CONTROLS, "json": TERMINAL_CONTROLS, "ndjson": TERMINAL_CONTROLS}, 1, 409,
               {"detail": TERMINAL_CONTROLS})},
]

CREATE_CASES = [
    task_case("create without title words", ["create"],
              post("/api/cli/tasks", {"title": "", "status": "backlog", "priority": "normal",
                                      "visibility": "private", **V}), "tasks.create"),
    task_case("create with a blank description", ["create", "Buy", "milk", "--description", "  "],
              post("/api/cli/tasks", {"title": "Buy milk", "status": "backlog", "priority": "normal",
                                      "visibility": "private", **V}), "tasks.create"),
    task_case("create with every option",
              ["create", " Call", "--tag", "#Work, work", "Ana ", "--tag", "home", "--description", " Re: Q3 ",
               "--status", "", "--priority", " high ", "--project-id", " P1 ", "--due-at", "2025-02-01",
               "--start-at", "2025-01-30", "--timezone", "Europe/Oslo", "--recurrence", "FREQ=WEEKLY",
               "--assignee-user-id", "U1", "--visibility", "team", "--stale-at", "2025-03-01",
               "--source-type", " email ", "--source-id", "M1", "--actor", " agent : tobble ",
               "--idempotency-key", " k-1 ", "--preference-snapshot-id", "S1", "--", "-now"],
              post("/api/cli/tasks", {
                  "title": "Call Ana  -now", "description": "Re: Q3", "status": "", "priority": " high ",
                  "project_id": "P1", "due_at": "2025-02-01", "start_at": "2025-01-30", "timezone": "Europe/Oslo",
                  "recurrence": "FREQ=WEEKLY", "assignee_user_id": "U1", "visibility": "team",
                  "stale_at": "2025-03-01", "tags": ["Work", "home"], "source_type": "email", "source_id": "M1",
                  "actor": {"type": "agent", "id": "tobble"}, "idempotency_key": "k-1",
                  "preference_snapshot_id": "S1", **V}), "tasks.create"),
    task_case("create with a blank actor", ["create", "x", "--actor", "   "],
              post("/api/cli/tasks", {"title": "x", "status": "backlog", "priority": "normal",
                                      "visibility": "private", **V}), "tasks.create"),
    {"name": "create with an actor without a colon", "argv": ["tasks", "create", "x", "--actor", "agent"],
     "error": ("--actor must use TYPE:ID, for example --actor agent:tobble.", 2)},
    {"name": "create with an actor without an id", "argv": ["tasks", "create", "x", "--actor", "agent: "],
     "error": ("--actor must include a non-empty type and id.", 2)},
]

WRITE_CASES = [
    task_case("update without options", ["update", "T1"],
              {"method": "PATCH", "target": "/api/cli/tasks/T1", "body_json": V}, "tasks.update"),
    task_case("update with fields, tags and write context",
              ["update", "T/1", "--title", " New ", "--description", "", "--status", "done", "--priority", "low",
               "--project-id", "P2", "--due-at", "d", "--start-at", "s", "--timezone", "UTC", "--recurrence", "R",
               "--assignee-user-id", "U2", "--stale-at", "x", "--tag", "a,A", "--idempotency-key", "k"],
              {"method": "PATCH", "target": "/api/cli/tasks/T%2F1", "body_json": {
                  "title": "New", "status": "done", "priority": "low", "project_id": "P2", "due_at": "d",
                  "start_at": "s", "timezone": "UTC", "recurrence": "R", "assignee_user_id": "U2", "stale_at": "x",
                  "tags": ["a"], "idempotency_key": "k", **V}}, "tasks.update"),
    task_case("complete with a note", ["complete", "T1", "--note", " done "],
              post("/api/cli/tasks/T1/complete", {"note": "done", **V}), "tasks.complete"),
    task_case("complete with an actor whose id holds colons", ["complete", "T1", "--actor", "a:b:c"],
              post("/api/cli/tasks/T1/complete", {"actor": {"type": "a", "id": "b:c"}, **V}), "tasks.complete"),
    {"name": "delegate without a target", "argv": ["tasks", "delegate", "T1"], "error": DELEGATE_TARGET,
     **NO_CONFIG},
    {"name": "delegate without a target checks before the actor",
     "argv": ["tasks", "delegate", "T1", "--actor", "bad"], "error": DELEGATE_TARGET},
    task_case("delegate to a blank user passes and sends no target", ["delegate", "T1", "--to-user", ""],
              post("/api/cli/tasks/T1/delegate", V), "tasks.delegate"),
    task_case("delegate to every target",
              ["delegate", "T1", "--to-agent", " A ", "--to-user", "U", "--to-contact", "C", "--note", "n",
               "--preference-snapshot-id", "S"],
              post("/api/cli/tasks/T1/delegate", {"to_agent": "A", "to_user": "U", "to_contact": "C", "note": "n",
                                                  "preference_snapshot_id": "S", **V}), "tasks.delegate"),
    task_case("attach-source with a negative start",
              ["attach-source", "T1", "--source-type", "note", "--source-id", "N1", "--span-start=-5"],
              post("/api/cli/tasks/T1/sources", {"source_type": "note", "source_id": "N1", "span_start": -5, **V}),
              "tasks.attach_source"),
    task_case("attach-source sends its texts unchanged",
              ["attach-source", "T1", "--source-id", "", "--source-type", " note ", "--span-end",
               "9223372036854775807", "--span-start", "10", "--actor", "user:u1"],
              post("/api/cli/tasks/T1/sources", {
                  "source_type": " note ", "source_id": "", "span_start": 10, "span_end": 9223372036854775807,
                  "actor": {"type": "user", "id": "u1"}, **V}), "tasks.attach_source"),
    {"name": "attach-source with a bad actor",
     "argv": ["tasks", "attach-source", "T1", "--source-type", "a", "--source-id", "b", "--actor", ":x"],
     "error": ("--actor must include a non-empty type and id.", 2)},
]


class TasksTest(CaseTest):
    json_args = ("--json",)

    def test_default_output_mode(self):
        """Without an output option: json when piped (agent mode), human on a terminal."""
        self.service.set_script([{"body_json": TASK_REPLY}])
        piped = run_torv(["tasks", "get", "T1"], env=torv_env(self.service))
        self.assertEqual((piped.status, piped.out, piped.err), (0, compact(TASK_REPLY) + "\n", ""))
        terminal = run_torv(["tasks", "get", "T1"], env=torv_env(self.service), tty=True)
        self.assertEqual((terminal.status, terminal.out, terminal.err), (0, TASK_HUMAN, ""))

    def test_list(self):
        self.run_cases(LIST_CASES)

    def test_get(self):
        self.run_cases(GET_CASES)

    def test_create(self):
        self.run_cases(CREATE_CASES)

    def test_update_complete_delegate_attach_source(self):
        self.run_cases(WRITE_CASES)


if __name__ == "__main__":
    unittest.main()
