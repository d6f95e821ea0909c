"""Table-driven end-to-end cases for service commands.

A case is a dict:
    name      what it shows
    argv      the command line after "torv" (the output mode is added per run)
    env       changes to torv_env(service) (a None value removes a variable)
    config    a configuration file (dict) to write first, optional
    script    the fake service's rules
    requests  the expected requests in order: {"method", "target", "body" (bytes or
              None), "headers" (optional: the client's own headers in wire order)}
    out       stdout per mode {"human": ..., "json": ..., "ndjson": ...} on success
    error     or {"exit": status, "message": text, "http": status or None,
              "details": value or None} on failure
    modes     the output modes to run (default all three)
Every mode is run with the same script and must send the same requests.
"""

from __future__ import annotations

import json

from harness import FakeService, run_torv, torv_env

MODES = ("human", "json", "ndjson")
# The client's own headers, in the order they must arrive.
CLIENT_HEADERS = ("Authorization", "X-Velt-Context", "Accept", "User-Agent", "Content-Type")


def json_headers(token="tok", velt="velt-1"):
    headers = [["Authorization", f"Bearer {token}"]]
    if velt:
        headers.append(["X-Velt-Context", velt])
    return headers + [["Accept", "application/json"], ["User-Agent", "torvkit/0.1.0"],
                      ["Content-Type", "application/json"]]


def compact(value) -> str:
    """A JSON value as the client writes it: compact, non-ASCII kept."""
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def sorted_body(value) -> bytes:
    """A request body as the client sends it: compact, keys in ascending order."""
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False, sort_keys=True).encode("utf-8")


def error_output(error, mode):
    """(stdout, stderr) of a failed command in `mode`."""
    if mode == "human":
        return b"", (error["message"] + "\n").encode("utf-8")
    body = {"error": error["message"], "status": error.get("http"), "details": error.get("details")}
    text = compact(body)
    if mode == "ndjson":
        text = '{"type":"error",' + text[1:]
    return (text + "\n").encode("utf-8"), b""


def run_case(test, case):
    """Runs one case in each of its modes against a fresh fake service."""
    for mode in case.get("modes", MODES):
        with test.subTest(case=case["name"], mode=mode), FakeService(script=case.get("script", [])) as service:
            env = torv_env(service)
            env.update(case.get("env", {}))
            run = run_torv(["--output", mode, *case["argv"]], env=env, config=case.get("config"))
            if "error" in case:
                expected_out, expected_err = error_output(case["error"], mode)
                test.assertEqual((run.stdout, run.stderr, run.status),
                                 (expected_out, expected_err, case["error"]["exit"]))
            else:
                test.assertEqual((run.stdout.decode("utf-8"), run.stderr, run.status),
                                 (case["out"][mode], b"", 0))
            check_requests(test, service.requests(), case.get("requests", []))


def check_requests(test, received, expected):
    test.assertEqual(len(received), len(expected), [r["target"] for r in received])
    for got, want in zip(received, expected):
        test.assertEqual((got["method"], got["target"]), (want["method"], want["target"]))
        own = [[name, value] for name, value in got["headers"] if name in CLIENT_HEADERS]
        test.assertEqual(own, want.get("headers", json_headers()))
        if want.get("body") is not None:
            test.assertEqual(got["body_bytes"], want["body"])
