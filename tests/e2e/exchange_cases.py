"""Tables of command cases, each with its whole exchange (every request, a
fallback included), run end to end against the fake service.

A case is a dict:
    name      text shown when it fails
    argv      the command line after "torv" (the output mode is added in front)
    env       changes to the environment of torv_env (None removes a key)
    files     {path relative to HOME: bytes} written before the run; "~" in
              argv then names that HOME, and "{HOME}" in argv, targets and
              messages is replaced by it
    sparse    {path relative to HOME: size}: files of that size that take no
              disk space
    script    the service's rules
    requests  the requests expected, in order: dicts of method, target,
              headers ([name, value] pairs of the client's own headers, in
              order; names compared without letter case), and body (bytes),
              body_json (compared with its compact sorted form) or
              multipart (the expected parts; the boundary is taken from the
              request's Content-Type); no body key means an empty body
    label     the operation label (ndjson "type")
    reply     the value the json and ndjson output are made from, when the
              command prints the service's reply as it came
    human     the expected human text
    json_out  the expected json value, when it is not `reply`
    out       {mode: text or compiled pattern}: the expected output of a mode,
              over everything above
    error     (message, exit status, HTTP status or None, details or None)
    modes     the output modes to run (all three unless given)
"""

from __future__ import annotations

import json
import os
import re
import tempfile
import unittest

from harness import FakeService, run_torv, torv_env

MODES = ("human", "json", "ndjson")
USER_AGENT = "torvkit/0.1.0"
CLIENT_HEADERS = {"authorization", "x-velt-context", "accept", "user-agent", "content-type"}
BOUNDARY = re.compile(r"^multipart/form-data; boundary=(----torv\d+)$")


def compact(value) -> str:
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def headers(velt="velt-1", token="tok", content_type="application/json"):
    """The client's headers in their order: a velt of None or "" sends none."""
    out = [["Authorization", f"Bearer {token}"]]
    if velt:
        out.append(["X-Velt-Context", velt])
    out += [["Accept", "application/json"], ["User-Agent", USER_AGENT]]
    if content_type:
        out.append(["Content-Type", content_type])
    return out


def get(target, velt="velt-1"):
    return {"method": "GET", "target": target, "headers": headers(velt, content_type=None)}


def send(method, target, body_json, velt="velt-1"):
    return {"method": method, "target": target, "headers": headers(velt), "body_json": body_json}


def multipart(target, parts, velt="velt-1"):
    return {"method": "POST", "target": target, "headers": headers(velt, content_type="multipart/form-data"),
            "multipart": parts}


def text_part(name, value: str):
    return ("text", name, value.encode("utf-8"))


def file_part(name, file_name, quoted_name, encoded_name, content_type, content: bytes):
    return ("file", name, file_name, quoted_name, encoded_name, content_type, content)


def multipart_body(boundary: str, parts) -> bytes:
    out = b""
    for part in parts:
        out += b"--" + boundary.encode() + b"\r\n"
        if part[0] == "text":
            _, name, value = part
            out += b'Content-Disposition: form-data; name="' + name.encode() + b'"\r\n\r\n' + value + b"\r\n"
        else:
            _, name, _file_name, quoted, encoded, content_type, content = part
            out += (b'Content-Disposition: form-data; name="' + name.encode() + b'"; filename="' +
                    quoted.encode() + b"\"; filename*=UTF-8''" + encoded.encode() + b"\r\n")
            out += b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + content
    return out + b"\r\n--" + boundary.encode() + b"--\r\n"


def error_object(mode, message, http_status, details) -> str:
    head = '{"type":"error",' if mode == "ndjson" else "{"
    return (head + '"error":' + json.dumps(message, ensure_ascii=False) + ',"status":' +
            json.dumps(http_status) + ',"details":' + compact(details) + "}\n")


def ndjson_of(label, value) -> str:
    if isinstance(value, dict):
        return compact({**value, "type": label}) + "\n"
    return compact({"payload": value, "type": label}) + "\n"


class CommandCaseTest(unittest.TestCase):
    """Runs tables of cases against one fake service per test class."""

    service: FakeService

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
        with tempfile.TemporaryDirectory(prefix="torv-case-home-") as home:
            self.run_in_home(case, mode, home)

    def run_in_home(self, case, mode, home):
        for relative, content in case.get("files", {}).items():
            path = os.path.join(home, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(content)
        for relative, size in case.get("sparse", {}).items():
            with open(os.path.join(home, relative), "wb") as out:
                out.truncate(size)
        self.service.set_script(case.get("script", []))
        self.service.clear_requests()
        env = torv_env(self.service)
        env.update(case.get("env", {}))
        argv = ["--output", mode] + [a.replace("{HOME}", home) if isinstance(a, str) else a for a in case["argv"]]
        run = run_torv(argv, env=env, home=home, config=case.get("config"))
        self.check_requests(self.service.requests(), case.get("requests", []), home)
        self.check_output(run, case, mode, home)

    def check_requests(self, got, expected, home):
        self.assertEqual([(r["method"], r["target"]) for r in got],
                         [(r["method"], r["target"].replace("{HOME}", home)) for r in expected])
        boundaries = []
        for request, want in zip(got, expected):
            own = [[name, value] for name, value in request["headers"] if name.lower() in CLIENT_HEADERS]
            if "multipart" in want:
                content_type = own[-1][1] if own else ""
                match = BOUNDARY.match(content_type)
                self.assertIsNotNone(match, content_type)
                boundary = match.group(1)
                boundaries.append(boundary)
                own[-1][1] = "multipart/form-data"
                self.assertEqual(request["body_bytes"], multipart_body(boundary, want["multipart"]))
            elif "body_json" in want:
                self.assertEqual(request["body_bytes"], compact(want["body_json"]).encode("utf-8"))
            else:
                self.assertEqual(request["body_bytes"], want.get("body", b""))
            self.assertEqual([[n.lower(), v] for n, v in own], [[n.lower(), v] for n, v in want["headers"]])
        self.assertEqual(len(set(boundaries)), len(boundaries), "a multipart boundary was used twice")

    def check_output(self, run, case, mode, home):
        if "error" in case:
            message, status, http_status, details = case["error"]
            message = message.replace("{HOME}", home)
            self.assertEqual(run.status, status, run)
            if mode == "human":
                self.assertEqual((run.out, run.err), ("", message + "\n"))
            else:
                self.assertEqual((run.out, run.err), (error_object(mode, message, http_status, details), ""))
            return
        self.assertEqual((run.status, run.err), (0, ""), run)
        if mode in case.get("out", {}):
            expected = case["out"][mode]
        elif mode == "human":
            expected = case["human"]
        elif mode == "json":
            expected = compact(case.get("json_out", case.get("reply"))) + "\n"
        else:
            expected = ndjson_of(case["label"], case.get("json_out", case.get("reply")))
        if isinstance(expected, re.Pattern):
            self.assertRegex(run.out, expected)
        else:
            self.assertEqual(run.out, expected.replace("{HOME}", home))


def reply_rule(path, body_json, status=200, method=None, times=None):
    rule = {"path": path, "status": status, "body_json": body_json}
    if method:
        rule["method"] = method
    if times is not None:
        rule["times"] = times
    return rule
