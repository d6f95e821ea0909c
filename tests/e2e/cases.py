"""Tables of command cases run end to end against the fake service, each in
every output mode, checking the whole exchange and the exact output.

A case is a dict:
    name      text shown when it fails
    argv      the command line after "torv" (the output mode is added in front)
    env       changes to the environment of torv_env (None removes a key)
    config    a configuration file (dict) to write first
    config_text  or the configuration file's raw text
    stdin     bytes on standard input, or the path of a file opened as it
    files     {path relative to HOME: bytes} written before the run; "~" in
              argv then names that HOME, and "{HOME}" in argv, targets,
              messages and expected output is replaced by it
    sparse    {path relative to HOME: size}: files of that size that take no
              disk space
    fifos     {path relative to HOME: bytes}: named pipes whose writer comes
              only once the client has started (0.3 s later), writes the
              bytes and closes
    script    the service's rules; or
    rule      one rule; or neither: 200 with `reply` as JSON
    reply     the JSON value the service answers with (default {"ok": true})
              and the json and ndjson output are made from
    requests  the requests expected, in order (fallbacks included); or
    request   the one request expected; with neither, nothing may be sent.
              A request is a dict of method, target, headers ([name, value]
              pairs of the client's own headers in wire order; default: what
              `headers` gives for the method), and body (bytes), body_json
              (compared with its compact sorted form) or multipart (the
              expected parts; the boundary is taken from the request's
              Content-Type); no body key means an empty body. A tuple
              (method, target, body_json or None) is short for such a dict.
    label     the operation label (ndjson "type")
    human     the expected human text
    json_out  the expected json value, when it is not `reply`
    out       {mode: text or compiled pattern}: the expected output of a mode,
              over everything above
    error     (message, exit status, HTTP status, details) of a failure; the
              last two may be left off (None); the message may be a compiled
              pattern, or a dict {mode: message} where the modes differ
    modes     the output modes to run (all three unless given)
"""

from __future__ import annotations

import errno
import json
import os
import re
import tempfile
import threading
import time
import unittest

from harness import VERSION, FakeService, run_torv, torv_env

MODES = ("human", "json", "ndjson")
USER_AGENT = f"torvkit/{VERSION}"
CLIENT_HEADERS = {"authorization", "x-velt-context", "accept", "user-agent", "content-type"}
BOUNDARY = re.compile(r"^multipart/form-data; boundary=(----torv\d+)$")
DEFAULT_REPLY = {"ok": True}


def compact(value) -> str:
    """JSON as the client writes generic values: compact, keys in ascending order, UTF-8."""
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False, allow_nan=False)


def compact_in_order(value) -> str:
    """JSON written in the declared order of its keys, as records of fixed shape are."""
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False, allow_nan=False)


def sorted_body(value) -> bytes:
    """A request body as the client sends it: compact, keys in ascending order."""
    return compact(value).encode("utf-8")


def with_velt(body: dict, velt="velt-1") -> dict:
    """A POST or PATCH body as sent: the transport adds the context's velt id."""
    return {**body, "velt_id": velt}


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


def reply_rule(path, body_json, status=200, method=None, times=None):
    rule = {"path": path, "status": status, "body_json": body_json}
    if method:
        rule["method"] = method
    if times is not None:
        rule["times"] = times
    return rule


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
    """The error object of the json and ndjson modes, in its own field order."""
    head = '{"type":"error",' if mode == "ndjson" else "{"
    return (head + '"error":' + json.dumps(message, ensure_ascii=False) + ',"status":' +
            json.dumps(http_status) + ',"details":' + compact(details) + "}\n")


def ndjson_of(label, value) -> str:
    if isinstance(value, dict):
        return compact({**value, "type": label}) + "\n"
    return compact({"payload": value, "type": label}) + "\n"


class LateFifoWriter(threading.Thread):
    """Writes `data` into a new named pipe at `path`, but only after `delay`
    seconds, and only once a reader has it open; gives up when `stop` is set."""

    def __init__(self, path: str, data: bytes, delay=0.3):
        super().__init__(daemon=True)
        self.path, self.data, self.delay, self.stop = path, data, delay, threading.Event()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.mkfifo(path, 0o600)
        self.start()

    def run(self) -> None:
        if self.stop.wait(self.delay):
            return
        while True:
            try:
                fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as error:  # ENXIO: nobody reads yet
                if error.errno != errno.ENXIO or self.stop.wait(0.02):
                    return
        os.set_blocking(fd, True)
        try:
            view = memoryview(self.data)
            while view:
                view = view[os.write(fd, view):]
        except BrokenPipeError:
            pass
        finally:
            os.close(fd)

    def finish(self) -> None:
        self.stop.set()
        self.join()


def expected_requests(case) -> list[dict]:
    if "requests" in case:
        wanted = case["requests"]
    else:
        wanted = [] if case.get("request") is None else [case["request"]]
    return [_request_dict(want) for want in wanted]


def _request_dict(want) -> dict:
    if isinstance(want, dict):
        return want
    method, target, body_json = want
    out = {"method": method, "target": target}
    if body_json is not None:
        out["body_json"] = body_json
    return out


def _default_headers(want) -> list:
    if "multipart" in want:
        return headers(content_type="multipart/form-data")
    return headers(content_type=None if want["method"] == "GET" else "application/json")


def _script(case) -> list:
    if "script" in case:
        return case["script"]
    if "rule" in case:
        return [case["rule"]]
    return [{"status": 200, "body_json": case.get("reply", DEFAULT_REPLY)}]


class CaseTest(unittest.TestCase):
    """Runs tables of cases against one fake service per test class.

    `json_args` is how the json mode is asked for: a family tests the
    spelling it was written against."""

    service: FakeService
    json_args = ("--output", "json")

    @classmethod
    def setUpClass(cls):
        cls.service = FakeService().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.service.__exit__(None, None, None)

    def mode_args(self, mode) -> list:
        return list(self.json_args) if mode == "json" else ["--output", mode]

    def run_cases(self, cases):
        names = [case["name"] for case in cases]
        self.assertEqual(len(names), len(set(names)), "case names must be unique")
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
        writers = [LateFifoWriter(os.path.join(home, relative), data)
                   for relative, data in case.get("fifos", {}).items()]
        self.service.set_script(_script(case))
        self.service.clear_requests()
        env = torv_env(self.service)
        env.update(case.get("env", {}))
        argv = self.mode_args(mode) + [a.replace("{HOME}", home) if isinstance(a, str) else a
                                       for a in case["argv"]]
        try:
            run = run_torv(argv, env=env, home=home, config=case.get("config"),
                           config_text=case.get("config_text"), stdin=case.get("stdin"))
        finally:
            for writer in writers:
                writer.finish()
        self.check_requests(self.service.requests(), expected_requests(case), home, run)
        self.check_output(run, case, mode, home)

    def check_requests(self, got, expected, home, run=None):
        self.assertEqual([(r["method"], r["target"]) for r in got],
                         [(r["method"], r["target"].replace("{HOME}", home)) for r in expected],
                         run and (run.status, run.stderr[-500:], run.stdout[-500:]))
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
                self.assertEqual(request["body_bytes"], sorted_body(want["body_json"]))
            else:
                self.assertEqual(request["body_bytes"], want.get("body", b""))
            self.assertEqual(own, want.get("headers", _default_headers(want)))
        self.assertEqual(len(set(boundaries)), len(boundaries), "a multipart boundary was used twice")

    def check_output(self, run, case, mode, home):
        if "error" in case:
            self.check_error(run, case["error"], mode, home)
            return
        self.assertEqual((run.status, run.err), (0, ""), run)
        reply = case.get("json_out", case.get("reply", DEFAULT_REPLY))
        if mode in case.get("out", {}):
            expected = case["out"][mode]
        elif mode == "human":
            expected = case["human"]
        elif mode == "json":
            expected = compact(reply) + "\n"
        else:
            expected = ndjson_of(case["label"], reply)
        if isinstance(expected, re.Pattern):
            self.assertRegex(run.out, expected)
        else:
            self.assertEqual(run.stdout, expected.replace("{HOME}", home).encode("utf-8"))

    def check_error(self, run, error, mode, home):
        message, exit_status, http_status, details = (tuple(error) + (None, None))[:4]
        if isinstance(message, dict):
            message = message[mode]
        self.assertEqual(run.status, exit_status, run)
        if mode == "human":
            self.assertEqual(run.stdout, b"")
            text = run.stderr.decode("utf-8")
        else:
            self.assertEqual(run.stderr, b"")
            got = json.loads(run.out)
            text = got["error"] + "\n"
            # The object around the message is fixed even when the message is matched loosely.
            self.assertEqual(run.out, error_object(mode, got["error"], http_status, details))
        if isinstance(message, re.Pattern):
            self.assertRegex(text, message)
        else:
            self.assertEqual(text, message.replace("{HOME}", home) + "\n")
