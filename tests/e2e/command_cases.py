"""Tables of command cases run end to end against the fake service.

A case is a dict:
    name      what the case shows
    argv      the command line after the global output flags
    env       changes to the environment of torv_env (None removes a key)
    config_text, stdin, files  the configuration file, standard input, and
              files written under the run's HOME ({home} in argv and in the
              expected texts stands for that directory)
    reply     the scripted answer (a fake service rule; default: 200 with `reply_json`)
    reply_json  the JSON reply (default: {"ok": true})
    request   the one expected request: method, target, and body (a JSON value
              the body must be, byte for byte, in compact sorted form), or
              None when nothing may be sent
    label     operation label (ndjson "type") of a success
    human     exact human text of a success
    error     (message, exit status, HTTP status, details) of a failure;
              message may be a compiled regex
Every case runs in the human, json and ndjson output modes.
"""

from __future__ import annotations

import json
import os
import re
import tempfile
import unittest

from harness import FakeService, run_torv, torv_env

MODES = {"human": ["--output", "human"], "json": ["--json"], "ndjson": ["--output", "ndjson"]}
SENT_HEADERS = ("authorization", "x-velt-context", "accept", "user-agent", "content-type")


def compact(value) -> str:
    """JSON as the client writes it: compact, keys in ascending order, UTF-8."""
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def error_object(mode: str, message: str, status, details) -> str:
    head = '{"type":"error",' if mode == "ndjson" else "{"
    return (head + '"error":' + json.dumps(message, ensure_ascii=False) + ',"status":' + json.dumps(status)
            + ',"details":' + compact(details) + "}\n")


def expected_headers(method: str, velt="velt-1", token="tok") -> list[list[str]]:
    headers = [["authorization", f"Bearer {token}"]]
    if velt:
        headers.append(["x-velt-context", velt])
    headers += [["accept", "application/json"], ["user-agent", "torvkit/0.1.0"]]
    if method != "GET":
        headers.append(["content-type", "application/json"])
    return headers


class CommandCaseTest(unittest.TestCase):
    service: FakeService

    @classmethod
    def setUpClass(cls):
        cls.service = FakeService().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.service.__exit__(None, None, None)

    def run_cases(self, cases):
        names = [case["name"] for case in cases]
        self.assertEqual(len(names), len(set(names)), "case names must be unique")
        for case in cases:
            for mode in MODES:
                with self.subTest(case=case["name"], mode=mode):
                    self.run_case(case, mode)

    def run_case(self, case, mode):
        home = tempfile.mkdtemp(prefix="torv-case-home-")
        fill = lambda text: text.replace("{home}", home) if isinstance(text, str) else text
        for name, data in case.get("files", {}).items():
            path = os.path.join(home, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(data)
        reply = case.get("reply", {"body_json": case.get("reply_json", {"ok": True})})
        self.service.set_script([reply])
        self.service.clear_requests()
        env = torv_env(self.service)
        env.update(case.get("env", {}))
        run = run_torv(MODES[mode] + [fill(word) for word in case["argv"]], env=env, home=home,
                       config_text=case.get("config_text"), stdin=case.get("stdin"))
        self.check_request(case, self.service.requests(), fill)
        if "error" in case:
            self.check_error(case["error"], mode, run, fill)
        else:
            self.check_success(case, mode, run, case.get("reply_json", {"ok": True}))

    def check_request(self, case, requests, fill):
        expected = case.get("request")
        if expected is None:
            self.assertEqual(requests, [], "nothing may be sent")
            return
        self.assertEqual(len(requests), 1, requests)
        got = requests[0]
        self.assertEqual(got["method"], expected["method"])
        self.assertEqual(got["target"], fill(expected["target"]))
        headers = [[name.lower(), value] for name, value in got["headers"] if name.lower() in SENT_HEADERS]
        self.assertEqual(headers, expected.get("headers", expected_headers(expected["method"])))
        if expected["method"] == "GET":
            self.assertEqual(got["body_bytes"], b"")
        else:
            self.assertEqual(got["body_bytes"].decode("utf-8"), compact(expected["body"]))

    def check_success(self, case, mode, run, reply):
        self.assertEqual((run.status, run.err), (0, ""), run)
        if mode == "human":
            self.assertEqual(run.out, case["human"])
        elif mode == "json":
            self.assertEqual(run.out, compact(reply) + "\n")
        else:
            record = dict(reply, type=case["label"]) if isinstance(reply, dict) else {
                "payload": reply, "type": case["label"]}
            self.assertEqual(run.out, compact(record) + "\n")

    def check_error(self, error, mode, run, fill):
        message, exit_status, http_status, details = (tuple(error) + (None, None))[:4]
        self.assertEqual(run.status, exit_status, run)
        if mode == "human":
            self.assertEqual(run.out, "")
            text = run.err
        else:
            self.assertEqual(run.err, "")
            got = json.loads(run.out)
            text = got["error"] + "\n"
            # The object around the message is fixed even when the message is matched loosely.
            self.assertEqual(run.out, error_object(mode, got["error"], http_status, details))
        if isinstance(message, re.Pattern):
            self.assertRegex(text, message)
        else:
            self.assertEqual(text, fill(message) + "\n")
