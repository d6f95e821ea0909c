"""Table-driven end-to-end cases for the record command families.

One case is one command line run in each output mode against the fake
service, checking the exact request (method, raw target, the client's own
headers in order, body bytes) and the exact stdout, stderr and exit status.

    {"name": "...", "argv": ["projects", "get", "p1"],
     "env": {...},                      # merged over torv_env(service); None removes a key
     "reply": {...},                    # JSON answered with 200 (or "rule": a full script rule)
     "request": ("GET", "/api/cli/projects/p1", None),   # or None: nothing may be sent
     "label": "projects.get",           # the ndjson "type"
     "human": "Project result ready.\\n..."}
    a failing case has "error": (message, exit status, http status, details) instead of label/human.
"""

from __future__ import annotations

import json
import unittest

from harness import FakeService, run_torv, torv_env

VELT = "velt-1"
TOKEN = "tok"
USER_AGENT = "torvkit/0.1.0"
CLIENT_HEADERS = ("Authorization", "X-Velt-Context", "Accept", "User-Agent", "Content-Type")
MODES = {"human": ["--output", "human"], "json": ["--json"], "ndjson": ["--output", "ndjson"]}


def compact(value) -> bytes:
    """JSON as the client writes generic values: compact, keys in ascending order, UTF-8."""
    return json.dumps(value, separators=(",", ":"), sort_keys=True, ensure_ascii=False,
                      allow_nan=False).encode("utf-8")


def with_velt(body: dict) -> dict:
    """A POST or PATCH body as sent: the transport adds the context's velt id."""
    return {**body, "velt_id": VELT}


def expected_headers(method: str) -> list:
    headers = [["Authorization", f"Bearer {TOKEN}"], ["X-Velt-Context", VELT],
               ["Accept", "application/json"], ["User-Agent", USER_AGENT]]
    if method != "GET":
        headers.append(["Content-Type", "application/json"])
    return headers


def expected_success(case, mode) -> tuple:
    reply = case["reply"]
    if mode == "human":
        return case["human"].encode("utf-8"), b"", 0
    if mode == "json":
        return compact(reply) + b"\n", b"", 0
    record = dict(reply, type=case["label"]) if isinstance(reply, dict) else \
        {"payload": reply, "type": case["label"]}
    return compact(record) + b"\n", b"", 0


def expected_failure(case, mode) -> tuple:
    message, exit_status, http_status, details = case["error"]
    if mode == "human":
        return b"", message.encode("utf-8") + b"\n", exit_status
    # The error object keeps its own field order; a details value is a generic value.
    fields = [("error", json.dumps(message, ensure_ascii=False)),
              ("status", json.dumps(http_status)),
              ("details", "null" if details is None else compact(details).decode("utf-8"))]
    if mode == "ndjson":
        fields.insert(0, ("type", '"error"'))
    text = "{" + ",".join(f'"{key}":{value}' for key, value in fields) + "}\n"
    return text.encode("utf-8"), b"", exit_status


class RecordCommandCase(unittest.TestCase):
    """Runs tables of cases against one fake service per test class."""

    @classmethod
    def setUpClass(cls):
        cls.service = FakeService().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.service.__exit__(None, None, None)

    def run_cases(self, cases):
        for case in cases:
            for mode in case.get("modes", MODES):
                with self.subTest(case=case["name"], mode=mode):
                    self.run_case(case, mode)

    def run_case(self, case, mode):
        rule = case.get("rule") or {"status": 200, "body_json": case.get("reply")}
        self.service.set_script([rule])
        self.service.clear_requests()
        env = dict(torv_env(self.service, token=TOKEN, velt=VELT))
        env.update(case.get("env", {}))
        run = run_torv(MODES[mode] + case["argv"], env=env)
        self.check_request(case, self.service.requests())
        expected = expected_failure(case, mode) if "error" in case else expected_success(case, mode)
        self.assertEqual((run.stdout, run.stderr, run.status), expected)

    def check_request(self, case, requests):
        if case["request"] is None:
            self.assertEqual(requests, [], "a request was sent")
            return
        self.assertEqual(len(requests), 1, requests)
        request = requests[0]
        method, target, body = case["request"]
        self.assertEqual((request["method"], request["target"]), (method, target))
        own = [[name, value] for name, value in request["headers"] if name in CLIENT_HEADERS]
        self.assertEqual(own, expected_headers(method))
        self.assertEqual(request["body_bytes"], b"" if body is None else compact(body))
