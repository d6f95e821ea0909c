"""`torv task-assertions` end to end: the request each command sends and its
output, and the input document of bulk review."""

import re
import unittest

from cases import CaseTest

V = {"velt_id": "velt-1"}
ONE_REPLY = {"assertion": {"id": "A1", "title": "Call Ana", "status": "pending"}}
ONE_HUMAN = "Assertion result ready.\nID: A1\nName: Call Ana\nStatus: pending\n"
MANY_REPLY = {"data": {"assertions": [{"id": "A1"}], "total": 1}}
MANY_HUMAN = "Assertions result ready.\nAssertions: 1\n"
NO_CONFIG = {"env": {"TORV_TOKEN": None}, "config_text": "{not json"}
EXACTLY_ONE = ("task-assertions bulk-review requires exactly one of --input or --stdin.", 2)
SHAPE = ("Bulk review input must be a JSON array or an object with an operations field.", 2)
CLEAR_WITH_PROJECT = ("task-assertions attach-project does not allow --clear with project flags.", 2)
NOTHING_TO_ATTACH = ("task-assertions attach-project requires --project-id, --project-assertion-id, or --clear.", 2)
BULK_PATH = "/api/cli/task-assertions/bulk-review"
HUGE = 20 * 1024 * 1024


def get(target):
    return {"method": "GET", "target": target}


def post(target, body):
    return {"method": "POST", "target": target, "body_json": body}


def list_case(name, argv, target, **extra):
    case = {"name": name, "argv": ["task-assertions", "list", *argv], "request": get(target),
            "label": "task_assertions.list", "reply": MANY_REPLY, "human": MANY_HUMAN}
    case.update(extra)
    return case


def one_case(name, argv, request, label):
    return {"name": name, "argv": ["task-assertions", *argv], "request": request, "label": label,
            "reply": ONE_REPLY, "human": ONE_HUMAN}


def bulk_case(name, argv, body, **extra):
    case = {"name": name, "argv": ["task-assertions", "bulk-review", *argv], "request": post(BULK_PATH, body),
            "label": "task_assertions.bulk_review", "reply": MANY_REPLY, "human": MANY_HUMAN}
    case.update(extra)
    return case


def bulk_error(name, argv, error, **extra):
    case = {"name": name, "argv": ["task-assertions", "bulk-review", *argv], "error": error}
    case.update(extra)
    return case


LIST_CASES = [
    list_case("list without options", [], "/api/cli/task-assertions?limit=50&offset=0"),
    list_case("list with a fractional confidence", ["--confidence-gte", "0.5"],
              "/api/cli/task-assertions?confidence_gte=0.5&limit=50&offset=0"),
    list_case("list with a whole confidence", ["--confidence-gte", "1.0"],
              "/api/cli/task-assertions?confidence_gte=1&limit=50&offset=0"),
    list_case("list with an exponent confidence", ["--confidence-gte", "1e3"],
              "/api/cli/task-assertions?confidence_gte=1000&limit=50&offset=0"),
    list_case("list with non-finite confidences", ["--confidence-gte=-inf"],
              "/api/cli/task-assertions?confidence_gte=-inf&limit=50&offset=0"),
    list_case("list with a NaN confidence", ["--confidence-gte", "nan"],
              "/api/cli/task-assertions?confidence_gte=NaN&limit=50&offset=0"),
    list_case("list with every filter",
              ["--status", "pending, open", "--status", "open", "--asserted-by", " agent:x ", "--project-id", "P1",
               "--project-assertion-id", " ", "--source-type", "email", "--due-before", "2025-01-01",
               "--limit", "5", "--offset", "10", "--confidence-gte", "0.25"],
              "/api/cli/task-assertions?status=pending%2Copen&asserted_by=agent%3Ax&confidence_gte=0.25"
              "&project_id=P1&source_type=email&due_before=2025-01-01&limit=5&offset=10"),
    {"name": "list limit 0 is refused before the configuration", "argv": ["task-assertions", "list", "--limit", "0"],
     "error": ("--limit must be at least 1.", 2), **NO_CONFIG},
    one_case("get one", ["get", "A 1"], get("/api/cli/task-assertions/A%201"), "task_assertions.get"),
]

REVIEW_CASES = [
    one_case("confirm without overrides", ["confirm", "A1"],
             post("/api/cli/task-assertions/A1/confirm", V), "task_assertions.confirm"),
    one_case("confirm with only a task id", ["confirm", "A1", "--task-id", "T9"],
             post("/api/cli/task-assertions/A1/confirm", {"promotion_overrides": {"task_id": "T9"}, **V}),
             "task_assertions.confirm"),
    one_case("confirm with every override",
             ["confirm", "A1", "--task-id", " T9 ", "--title", "New", "--description", " d ", "--status", "open",
              "--priority", "high", "--project-id", "P1", "--due-at", "2025-01-02", "--start-at", "2025-01-01",
              "--timezone", "UTC", "--recurrence", "R", "--assignee-user-id", "U1", "--visibility", "  ",
              "--stale-at", "2025-02-01", "--tag", "#x", "--tag", "X,y", "--reason", " r ", "--note", "n",
              "--actor", "agent:tobble"],
             post("/api/cli/task-assertions/A1/confirm", {
                 "promotion_overrides": {
                     "task_id": "T9", "title": "New", "description": "d", "status": "open", "priority": "high",
                     "project_id": "P1", "due_at": "2025-01-02", "start_at": "2025-01-01", "timezone": "UTC",
                     "recurrence": "R", "assignee_user_id": "U1", "stale_at": "2025-02-01", "tags": ["x", "y"]},
                 "reason": "r", "note": "n", "actor": {"type": "agent", "id": "tobble"}, **V}),
             "task_assertions.confirm"),
    one_case("confirm with only a tag", ["confirm", "A1", "--tag", "#"],
             post("/api/cli/task-assertions/A1/confirm", V), "task_assertions.confirm"),
    one_case("deny with a reason", ["deny", "A1", "--reason", " dup ", "--note", ""],
             post("/api/cli/task-assertions/A1/deny", {"reason": "dup", **V}), "task_assertions.deny"),
    one_case("merge with a title", ["merge", "A1", "--task-id", "T9", "--title", "New"],
             post("/api/cli/task-assertions/A1/merge", {"task_id": "T9", "merge_overrides": {"title": "New"}, **V}),
             "task_assertions.merge"),
    one_case("merge sends its target unchanged", ["merge", "A1", "--task-id", " T9 ", "--note", "n"],
             post("/api/cli/task-assertions/A1/merge", {"task_id": " T9 ", "note": "n", **V}),
             "task_assertions.merge"),
    {"name": "delegate without a target", "argv": ["task-assertions", "delegate", "A1"],
     "error": ("task-assertions delegate requires --to-agent or --to-user.", 2), **NO_CONFIG},
    one_case("delegate to a blank agent", ["delegate", "A1", "--to-agent", ""],
             post("/api/cli/task-assertions/A1/delegate", V), "task_assertions.delegate"),
    one_case("delegate to a user", ["delegate", "A1", "--to-user", " U1 ", "--note", "n", "--idempotency-key", "k"],
             post("/api/cli/task-assertions/A1/delegate", {"to_user": "U1", "note": "n", "idempotency_key": "k", **V}),
             "task_assertions.delegate"),
    one_case("attach-project clear", ["attach-project", "A1", "--clear", "--actor", "user:u"],
             post("/api/cli/task-assertions/A1/attach-project", {"clear": True, "actor": {"type": "user", "id": "u"},
                                                                  **V}),
             "task_assertions.attach_project"),
    {"name": "attach-project clear with an empty project", "error": CLEAR_WITH_PROJECT,
     "argv": ["task-assertions", "attach-project", "A1", "--clear", "--project-id", ""], **NO_CONFIG},
    {"name": "attach-project clear with a project assertion", "error": CLEAR_WITH_PROJECT,
     "argv": ["task-assertions", "attach-project", "A1", "--project-assertion-id", "PA1", "--clear"]},
    {"name": "attach-project with nothing to attach", "error": NOTHING_TO_ATTACH,
     "argv": ["task-assertions", "attach-project", "A1"], **NO_CONFIG},
    one_case("attach-project with a blank project", ["attach-project", "A1", "--project-id", "  "],
             post("/api/cli/task-assertions/A1/attach-project", V), "task_assertions.attach_project"),
    one_case("attach-project to both", ["attach-project", "A1", "--project-id", "P1", "--project-assertion-id", "PA1"],
             post("/api/cli/task-assertions/A1/attach-project", {"project_id": "P1", "project_assertion_id": "PA1",
                                                                  **V}),
             "task_assertions.attach_project"),
    {"name": "review with a bad actor", "argv": ["task-assertions", "deny", "A1", "--actor", "agent"],
     "error": ("--actor must use TYPE:ID, for example --actor agent:tobble.", 2)},
]

BULK_CASES = [
    bulk_error("bulk-review with neither source", [], EXACTLY_ONE, **NO_CONFIG),
    bulk_error("bulk-review with both sources reads nothing", ["--input", "~/doc.json", "--stdin"], EXACTLY_ONE,
               stdin=b"not read", files={"doc.json": b"[]"}),
    bulk_case("bulk-review of an array from stdin", ["--stdin"],
              {"operations": [{"action": "confirm", "id": "A1"}], **V},
              stdin=b' [ {"id": "A1", "action": "confirm"} ]\n'),
    bulk_case("bulk-review of an empty array", ["--stdin"], {"operations": [], **V}, stdin=b"[]"),
    bulk_case("bulk-review of an object with null operations from a home file", ["--input", "~/in/doc.json"],
              {"note": "n", "operations": None, **V}, files={"in/doc.json": b'{"operations": null, "note": "n"}'}),
    bulk_case("bulk-review keeps the document's actor and velt", ["--input", "{HOME}/doc.json"],
              {"operations": [], "actor": {"type": "user", "id": "u1"}, "velt_id": "other", "idempotency_key": "d"},
              files={"doc.json": b'{"operations": [], "actor": {"type": "user", "id": "u1"}, "velt_id": "other",'
                                 b' "idempotency_key": "d"}'}, env={}),
    bulk_case("bulk-review options replace the document's keys",
              ["--stdin", "--actor", "agent:tobble", "--idempotency-key", " ", "--preference-snapshot-id", "S"],
              {"operations": [1], "actor": {"type": "agent", "id": "tobble"}, "idempotency_key": "d",
               "preference_snapshot_id": "S", **V},
              stdin=b'{"operations": [1], "actor": "x", "idempotency_key": "d", "preference_snapshot_id": "old"}'),
    bulk_error("bulk-review of an object without operations", ["--input", "~/doc.json"], SHAPE,
               files={"doc.json": b'{"ops": []}'}),
    bulk_error("bulk-review of a number", ["--stdin"], SHAPE, stdin=b"42"),
    bulk_error("bulk-review of null", ["--stdin"], SHAPE, stdin=b"null"),
    bulk_error("bulk-review of text that is not JSON", ["--stdin"],
               (re.compile(r"^Invalid JSON for bulk review: .*line 1, column \d+.*\n\Z"), 2), stdin=b"not json"),
    bulk_error("bulk-review of an empty document", ["--stdin"],
               (re.compile(r"^Invalid JSON for bulk review: .*line 1, column \d+.*\n\Z"), 2), stdin=b""),
    bulk_error("bulk-review of trailing garbage", ["--stdin"],
               (re.compile(r"^Invalid JSON for bulk review: .*line 2, column \d+.*\n\Z"), 2), stdin=b"[]\n]"),
    bulk_error("bulk-review parse errors do not echo the document", ["--stdin"],
               (re.compile(r"^(?!.*secret)Invalid JSON for bulk review: .*line 1, column 15.*\n\Z"), 2),
               stdin=b'["secret-token'),
    bulk_error("bulk-review of a byte-order mark", ["--stdin"],
               ("Invalid JSON for bulk review: the text starts with a byte-order mark", 2), stdin=b"\xef\xbb\xbf[]"),
    bulk_error("bulk-review of a deeply nested document", ["--stdin"],
               ("Invalid JSON for bulk review: arrays and objects nest deeper than 128 levels", 2),
               stdin=b"[" * 100000 + b"]" * 100000),
    bulk_error("bulk-review of a missing file", ["--input", "~/missing.json"],
               ("Failed to read {HOME}/missing.json: No such file or directory", 2)),
    bulk_error("bulk-review of a directory", ["--input", "{HOME}/dir"],
               ("Failed to read {HOME}/dir: Is a directory", 2), files={"dir/keep": b""}),
    bulk_error("bulk-review of a file that is not UTF-8", ["--input", "{HOME}/bad.json"],
               ("Failed to read {HOME}/bad.json: stream did not contain valid UTF-8", 2),
               files={"bad.json": b'["\xff"]'}),
    bulk_error("bulk-review of stdin that is not UTF-8", ["--stdin"],
               ("Failed to read stdin: stream did not contain valid UTF-8", 2), stdin=b'["\xc3"]'),
    bulk_case("bulk-review of a 20 MiB file is sent", ["--input", "{HOME}/huge.json"], {"operations": [], **V},
              files={"huge.json": b"[" + b" " * HUGE + b"]"}, modes=["json"]),
    bulk_case("bulk-review of a 20 MiB stdin is sent", ["--stdin"], {"operations": [], **V},
              stdin=b"[" + b" " * HUGE + b"]", modes=["json"]),
    bulk_error("bulk-review of an endless stdin stops past 256 MiB", ["--stdin"],
               ("Failed to read stdin: the input is larger than 256 MiB", 2), stdin="/dev/zero", modes=["json"]),
    bulk_error("bulk-review reads its document before the configuration", ["--stdin"],
               SHAPE, stdin=b"{}", **NO_CONFIG),
    bulk_error("bulk-review checks the actor after the document", ["--stdin", "--actor", "nobody"],
               ("--actor must use TYPE:ID, for example --actor agent:tobble.", 2), stdin=b"[]"),
    bulk_error("bulk-review of a bad document with a bad actor", ["--stdin", "--actor", "nobody"], SHAPE,
               stdin=b'"ops"'),
    bulk_error("bulk-review without a token after the document",
               ["--stdin"], ("Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN.", 4,
                             401), stdin=b"[]", env={"TORV_TOKEN": None}),
]


class TaskAssertionsTest(CaseTest):
    json_args = ("--json",)

    def test_list_and_get(self):
        self.run_cases(LIST_CASES)

    def test_reviews(self):
        self.run_cases(REVIEW_CASES)

    def test_bulk_review(self):
        self.run_cases(BULK_CASES)


if __name__ == "__main__":
    unittest.main()
