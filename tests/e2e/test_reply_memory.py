"""Peak memory of every reply path against the size of the reply and the output.

One row a reply shape and command, run one at a time: the client's own peak
resident size (wait4) must stay within 4 x (reply + output) + 32 MiB, and the
exit status must be the one the shape calls for. An endless body must stop at
the 256 MiB bound, within 320 MiB. Sanitizer builds keep freed memory and
shadow pages of their own, so there the rows check only the outcome, on
smaller replies and without the endless body, which their client can take
most of the 30 s request time-out to read on a busy machine. Beside the
table, the huge-page advice a reply's writing gives is counted under strace.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import HANG_GUARD, TORV_BIN, FakeService, torv_env, traced_env  # noqa: E402

MIB = 1 << 20
with open(TORV_BIN, "rb") as _binary:
    IS_SANITIZED = b"__asan_init" in _binary.read()
# Sanitizer builds check only the outcome, on smaller replies.
SIZE = (2 if IS_SANITIZED else 16) * MIB
# The densest indexes (three words a float, a word two brackets, a word a
# one-digit number) only show past the bound's fixed 32 MiB on a larger reply.
DENSE_SIZE = (2 if IS_SANITIZED else 64) * MIB
# An array nested as deep as a reply may go, each level only its brackets.
NESTED = "[" * 127 + "]" * 127


def repeated(head: str, element: str, tail: str, size: int = SIZE) -> str:
    """head, then `element` comma-separated until about `size` bytes, then tail."""
    count = max(1, (size - len(head) - len(tail)) // (len(element) + 1))
    return head + ",".join([element] * count) + tail


@dataclass
class Row:
    name: str
    args: list
    status: int  # HTTP status of the reply
    body: str | None  # None: an endless body
    exit: int
    mode: str = "json"


def rows():
    """The rows; their bodies are made when the test runs, after the runner has started."""
    return [
    Row("error body [{},...]", ["tasks", "get", "t1"], 500, repeated("[", "{}", "]"), 1),
    Row("error body [{},...]", ["tasks", "get", "t1"], 500, repeated("[", "{}", "]"), 1, "human"),
    Row("search hits {}", ["search", "q"], 200, repeated('{"results":[', "{}", "]}"), 0),
    Row("search hits {}", ["search", "q"], 200, repeated('{"results":[', "{}", "]}"), 0, "ndjson"),
    Row("search hits with a title", ["search", "q"], 200,
        repeated('{"results":[', '{"title":"t","score":1}', "]}"), 0, "human"),
    Row("ask sources", ["ask", "q"], 200, repeated('{"answer":"a","sources":[', "{}", "]}"), 0),
    Row("ask source ids", ["ask", "q"], 200, repeated('{"answer":"a","source_ids":[', '"s"', "]}"), 0, "human"),
    Row("topic items", ["topics", "query", "-t", "x"], 200, repeated('{"items":[', "{}", "]}"), 0),
    Row("capture source links", ["capture", "text", "hello"], 200,
        repeated('{"status":"queued","source_links":[', "{}", "]}"), 0),
    Row("capture file ids", ["capture", "text", "hello"], 200, repeated('{"file_ids":[', '"f"', "]}"), 0, "human"),
    Row("status errors", ["jobs", "get", "j1"], 200, repeated('{"status":"failed","errors":[', '"e"', "]}"), 0,
        "human"),
    Row("list of numbers", ["projects", "list"], 200, repeated("[", "1", "]"), 0),
    Row("list of one-digit numbers", ["projects", "list"], 200, repeated("[", "1", "]", DENSE_SIZE), 0, "human"),
    Row("list of floats", ["projects", "list"], 200, repeated("[", "1.5", "]", DENSE_SIZE), 0, "human"),
    Row("list of nested arrays", ["projects", "list"], 200, repeated("[", NESTED, "]", DENSE_SIZE), 0, "human"),
    Row("list of objects", ["projects", "list"], 200, repeated("[", "{}", "]"), 0, "ndjson"),
    Row("object of many keys", ["projects", "list"], 200,
        "{" + ",".join(f'"k{i}":{i}' for i in range(SIZE // 16)) + "}", 0),
    Row("an endless body", ["projects", "list"], 200, None, 1),
    ]


# The client is started by a small runner process of its own: a child's peak
# resident size also counts the memory of the process it was started from,
# and this test holds the large bodies.
RUNNER = r"""
import json, os, subprocess, sys, tempfile, time
for line in sys.stdin:
    job = json.loads(line)
    with tempfile.TemporaryFile() as err:
        start = time.monotonic()
        child = subprocess.Popen(job["argv"], env=job["env"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=err)
        size, tail = 0, b""
        while block := child.stdout.read(1 << 20):  # counted, not kept: outputs run to hundreds of MiB
            size += len(block)
            tail = (tail + block)[-4096:]
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.monotonic() - start
        err.seek(0)
        print(json.dumps({"exit": os.waitstatus_to_exitcode(status), "output": size, "peak": usage.ru_maxrss * 1024,
                          "elapsed": elapsed, "tail": (tail + err.read()).decode("utf-8", "replace")}), flush=True)
"""


class Runner:
    def __init__(self):
        self.process = subprocess.Popen([sys.executable, "-c", RUNNER], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def run(self, service, row):
        env = {"PATH": os.environ.get("PATH", ""), "HOME": tempfile.mkdtemp(prefix="torv-memory-home-"),
               **torv_env(service)}
        env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})
        self.process.stdin.write(json.dumps({"argv": [TORV_BIN, "--output", row.mode, *row.args], "env": env}) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        self.process.wait()


class ReplyMemoryTest(unittest.TestCase):
    def setUp(self):
        self.runner = Runner()  # before any body exists
        self.addCleanup(self.runner.close)

    def test_rows(self):
        with FakeService() as service:
            for row in rows():
                if IS_SANITIZED and row.body is None:
                    continue
                if row.body is None:
                    rule = {"fault": "endless", "body_repeat": "[1," * 256}
                else:
                    rule = {"status": row.status, "body": row.body}
                service.set_script([rule])
                result = self.runner.run(service, row)
                exit_code, output, peak, elapsed = result["exit"], result["output"], result["peak"], result["elapsed"]
                with self.subTest(row=row.name, mode=row.mode):
                    self.assertEqual(exit_code, row.exit, result["tail"])
                    if IS_SANITIZED:
                        continue
                    if row.body is None:
                        self.assertIn("larger than 256 MiB", result["tail"])
                        self.assertLess(peak, 320 * MIB)
                    else:
                        reply = len(row.body.encode())
                        self.assertLess(peak, 4 * (reply + output) + 32 * MIB,
                                        f"reply {reply >> 20} MiB, output {output >> 20} MiB")
                print(f"{row.name} ({row.mode}): peak {peak / MIB:.0f} MiB, output {output / MIB:.1f} MiB, "
                      f"{elapsed:.2f} s", file=sys.stderr)


def wide_object(keys: int) -> str:
    return "{" + ",".join(f'"k{i}":{i}' for i in range(keys)) + "}"


class HugePageAdviceTest(unittest.TestCase):
    """A list of members kept from object to object is advised for huge pages
    when it grows, not each time an object uses it: one object wide enough to
    grow it past 1 MiB, then thousands of small ones, give a handful of
    MADV_HUGEPAGE calls (the body, the index and that one list growing), not
    one an object."""

    SMALL_OBJECTS = 5000

    def huge_page_advice(self, service, args, body):
        strace = shutil.which("strace")
        self.assertIsNotNone(strace, "strace is missing: scripts/setup installs it")
        service.set_script([{"status": 200, "body": body}])
        env = {"PATH": os.environ.get("PATH", ""), "HOME": tempfile.mkdtemp(prefix="torv-advice-home-"),
               **torv_env(service)}
        env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})
        env = traced_env(env)
        with tempfile.NamedTemporaryFile("r", prefix="torv-strace-") as trace:
            done = subprocess.run([strace, "-f", "-qq", "-e", "trace=madvise", "-o", trace.name, TORV_BIN,
                                   "--output", "json", *args], env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=HANG_GUARD)
            self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
            return len(re.findall(r"\bMADV_HUGEPAGE\b", trace.read()))

    def test_a_wide_object_then_small_ones(self):
        small = ",".join(['{"a":1}'] * self.SMALL_OBJECTS)
        wide_task = '{"id":"t0","meta":' + wide_object(50000) + "}"
        small_tasks = ",".join(['{"id":"t","meta":{"a":1}}'] * self.SMALL_OBJECTS)
        cases = [
            ("a list", ["projects", "list"], "[" + wide_object(60000) + "," + small + "]"),
            ("a task list", ["tasks", "list"], '{"tasks":[' + wide_task + "," + small_tasks + "]}"),
        ]
        with FakeService() as service:
            for name, args, body in cases:
                with self.subTest(reply=name):
                    self.assertLess(self.huge_page_advice(service, args, body), 32)


if __name__ == "__main__":
    unittest.main()
