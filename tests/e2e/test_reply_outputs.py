"""Every reply path's output, byte for byte, against recorded expectations.

Each reply shape below is answered to each command that renders replies in
its own way (generic, status, search, ask, topics, capture receipts, error
objects), in every output mode; stdout, stderr and the exit status must be
what reply_outputs.json recorded. Shapes hold what makes writers differ:
unsorted and repeated keys, a "type" member, escapes, -0, big integers,
floats, invalid UTF-8, non-objects, nested data.

    RECORD=1 python3 test_reply_outputs.py   # rewrites reply_outputs.json
"""

import base64
import json
import os
import re
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import FakeService, run_torv, torv_env  # noqa: E402

EXPECTED_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reply_outputs.json")
MODES = ("human", "json", "ndjson")

GENERIC = r'''{"zeta":1,"type":"old","alpha":{"b":[1,-0,2.50,1e2,18446744073709551616,-9223372036854775808],"a":"x"},
 "alpha":{"a":"last\u00e9\n\t\"q\"\\","ctl":"\u0001\u001f\u007f"},"project":{"id":"P-1","title":"Plan","status":"open"},
 "tasks":[{}, [], "t"],"data":null,"emoji":"\ud83d\ude00","empty":{},"list":[]}'''

SEARCH = r'''{"results":[
 {"id":7,"node_type":"Task","title":"  First  ","snippet":"s","score":0.5,"distance":1,"data":{"z":1,"a":[true,false,null],"a":"dup"}},
 {"node_id":"N2","type":"Doc","name":"Second","excerpt":"e","score":"x","data":{"id":"D","title":"from data","text":"body"}},
 {"data":{"source_id":"S3","node_type":"Note","excerpt":"  "}},
 {"title":" ","snippet":"","data":"not an object"},
 "a string hit", 5, null, {}],
 "other":true}'''

ASK = r'''{"answer":"  The answer  ","text":"ignored","source_ids":["s1"," ",2,1.5,true,null,{"x":1},"s1"],
 "sources":[{"title":"T","b":2,"a":1},"raw",3,{"nested":{"z":0,"y":[1]}}],"report_ids":"not a list",
 "suggested_title":" Title "}'''

TOPICS = r'''{"items":[{"id":"I1","node_type":"Task","title":"One","snippet":"s1","updatedAt":"u","created_at":"c",
  "matched_topics":["a"," b ",3]},{"id":5,"snippet":"only snippet","updated_at":"u2"},"x",{}],
 "paging":{"limit":5,"offset":-1,"total":3.0,"has_more":true},"total":9,
 "by_node_type":[{"node_type":"Task","count":3},{"count":-2},{"node_type":" ","count":1.5},7]}'''

CAPTURE_TASK = r'''{"task_id":"t-9","details":{"sources":["a",{"url":"u"}],"file_id":"","z":1},"links":"gone",
 "file_ids":["","f1",3],"tags":["x"],"status":null}'''

CAPTURE_JOB = r'''{"job_id":"j-1","capture_id":"c-1","links":{"other":"/o","job":"/mine"},"message":"m",
 "operation_id":"op","source_links":[{"href":"h"},{"id":""},"s"],"file_id":"f-1",
 "details":{"filename":"own.txt","tags":["Own","own"],"capture_type":"kept"}}'''

CAPTURE_BARE = r'''{"source_file_id":"sf","links":{},"details":[1],"source_links":"no"}'''

STATUS = r'''{"job_id":"","capture_id":"C-2","processing_state":"running","status":"queued","task_type":"ingest",
 "source_ids":["s1","",2,"s2"],"file_ids":[],"source_links":["l1",{"url":""},{"href":"h2"},{"id":"i3"},5],
 "memory_ids":["m1"],"files":[{"status":"done"},{"status":"done"},{},{"status":""},{"status":"failed"}],
 "errors":["e1","","e2"],"error":"not shown"}'''

STATUS_ERROR = r'''{"status":"failed","errors":[],"error":"boom","files":[]}'''

ERROR_DETAIL = r'''{"message":"m","detail":"Detailed \u001b[31m","error":{"message":"nested"},"z":[1,{"b":2,"a":1}]}'''
ERROR_NESTED = r'''{"error":{"message":"nested message"},"x":-0}'''
ERROR_ARRAY = r'''[{"detail":"in an array"},1]'''

# (name, status, body bytes)
SHAPES = [
    ("generic object", 200, GENERIC.encode()),
    ("search hits", 200, SEARCH.encode()),
    ("ask answer", 200, ASK.encode()),
    ("topics", 200, TOPICS.encode()),
    ("capture from a task id", 200, CAPTURE_TASK.encode()),
    ("capture with its own ids", 200, CAPTURE_JOB.encode()),
    ("capture with little", 200, CAPTURE_BARE.encode()),
    ("status", 200, STATUS.encode()),
    ("failed status", 200, STATUS_ERROR.encode()),
    ("array reply", 200, b' [1, {"b":1,"a":2}, "s"] '),
    ("string reply", 200, b'"just text"'),
    ("empty object", 200, b"{}"),
    ("invalid UTF-8", 200, b'{"results":[{"title":"\xff\xfeA","data":{"k":"\xc3"}}],"answer":"\xe2\x82"}'),
    ("not JSON", 200, b"<html>"),
    ("a NUL byte after the value", 200, b"{}\x00x"),
    ("an error with bytes after a NUL", 500, b'{"detail":"d"}\x00trailing'),
    ("error with detail", 500, ERROR_DETAIL.encode()),
    ("error with a nested message", 400, ERROR_NESTED.encode()),
    ("error as an array", 404, ERROR_ARRAY.encode()),
    ("error that is not JSON", 502, b"Bad gateway"),
]

UPSERT_DOC = '{"events":[{"id":"E1"}]}'


def commands(work):
    capture_file = os.path.join(work, "notes.txt")
    upsert_file = os.path.join(work, "events.json")
    return [
        ("projects list", ["projects", "list"]),
        ("tasks get", ["tasks", "get", "T-1"]),
        ("calendar upsert", ["calendar", "events", "upsert", "--file", upsert_file]),
        ("jobs get", ["jobs", "get", "J-1"]),
        ("capture status", ["capture", "status", "C-1"]),
        ("search", ["search", "quarterly", "plan", "--filter", "b,a", "--date-from", "2026-01-01"]),
        ("ask", ["ask", "what", "changed"]),
        ("topics query", ["topics", "query", "-t", "board", "--exclude-node-type", "Note"]),
        ("topics activity", ["topics", "activity", "-t", "board", "--since", "2026-01-01"]),
        ("capture text", ["capture", "text", "hello", "--tag", "#Board, board,Plan"]),
        ("capture file", ["capture", "file", capture_file, "--tag", "x"]),
    ], {capture_file: "file body\n", upsert_file: UPSERT_DOC}


LOCAL_ID = re.compile(rb"capture-(text|file)-\d+-\d+")


def run_all():
    """Every shape x command x mode: {key: [stdout, stderr, status]}."""
    work = tempfile.mkdtemp(prefix="torv-reply-outputs-")
    table, files = commands(work)
    for path, text in files.items():
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
    def outcome(service, args):
        run = run_torv(args, env=torv_env(service))
        out = LOCAL_ID.sub(rb"capture-\1-PID-TIME", run.stdout)
        err = LOCAL_ID.sub(rb"capture-\1-PID-TIME", run.stderr)
        return [out.decode("utf-8", "surrogateescape"), err.decode("utf-8", "surrogateescape"), run.status]

    results = {}
    with FakeService() as service, ThreadPoolExecutor(max_workers=4) as pool:
        for shape, status, body in SHAPES:
            service.set_script([{"status": status, "body_b64": base64.b64encode(body).decode()}])
            runs = {f"{shape} | {name} | {mode}": pool.submit(outcome, service, ["--output", mode, *args])
                    for name, args in table for mode in MODES}
            results.update({key: future.result() for key, future in runs.items()})
    return results


class ReplyOutputsTest(unittest.TestCase):
    def test_outputs_are_as_recorded(self):
        with open(EXPECTED_PATH, encoding="utf-8") as source:
            expected = json.load(source)
        actual = run_all()
        self.assertEqual(sorted(actual), sorted(expected), "the table of runs changed: record it again")
        for key in sorted(expected):
            with self.subTest(run=key):
                self.assertEqual(actual[key], expected[key])


if __name__ == "__main__":
    if os.environ.get("RECORD") == "1":
        with open(EXPECTED_PATH, "w", encoding="utf-8") as out:
            json.dump(run_all(), out, indent=1, sort_keys=True, ensure_ascii=True)
            out.write("\n")
        print(f"recorded {EXPECTED_PATH}")
    else:
        unittest.main()
