"""`search` and `ask` end to end: the request each sends (with its fallback
path), the output records and human texts they print, and their checks."""

import os
import subprocess
import tempfile
import time
import unittest

from harness import TORV_BIN, FakeService, torv_env
from cases import CaseTest, compact_in_order, sorted_body

NOT_AUTHENTICATED = "Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN."
MISSING_VELT = "Missing velt context. Pass --velt-id, set TORV_VELT_ID, or store velt_id in the selected profile."


def hit(rank, id=None, node_type="Unknown", title=None, snippet=None, score=None, distance=None, data=None):
    return {"rank": rank, "id": id, "node_type": node_type, "title": title, "snippet": snippet, "score": score,
            "distance": distance, "data": data}


def search_out(query, results, lines, top_k=10, labels=(), date_from=None, date_to=None):
    """The three outputs of a search: the record in declared order, sorted with "type", and the lines."""
    record = {"schema_version": 1, "query": query, "top_k": top_k,
              "filters": {"labels": list(labels), "date_from": date_from, "date_to": date_to},
              "result_count": len(results), "results": results}
    return {"json": compact_in_order(record) + "\n",
            "ndjson": sorted_body({**record, "type": "search.results"}).decode() + "\n",
            "human": "\n".join(lines) + "\n"}


def ask_out(question, answer, human, source_ids=(), sources=(), report_ids=(), suggested_title=None):
    record = {"schema_version": 1, "question": question, "answer": answer, "source_ids": list(source_ids),
              "sources": list(sources), "report_ids": list(report_ids), "suggested_title": suggested_title}
    return {"json": compact_in_order(record) + "\n",
            "ndjson": sorted_body({**record, "type": "ask.answer"}).decode() + "\n",
            "human": human}


def post(target, body):
    return {"method": "POST", "target": target, "body": sorted_body(body)}


MANY = [{"id": f"r{i}", "title": f"Hit {i}"} for i in range(1, 26)]

SEARCH_CASES = [
    {
        "name": "one word, empty reply",
        "argv": ["search", "budget"],
        "script": [{"path": "/api/cli/search", "body_json": {}}],
        "requests": [post("/api/cli/search", {"query": "budget", "top_k": 10})],
        "out": {
            "json": '{"schema_version":1,"query":"budget","top_k":10,"filters":{"labels":[],"date_from":null,'
                    '"date_to":null},"result_count":0,"results":[]}\n',
            "ndjson": '{"filters":{"date_from":null,"date_to":null,"labels":[]},"query":"budget","result_count":0,'
                      '"results":[],"schema_version":1,"top_k":10,"type":"search.results"}\n',
            "human": '0 result(s) for "budget"\n',
        },
    },
    {
        "name": "words, filters, dates and every kind of hit",
        "argv": ["search", "  what ", "changed", "-f", "a,b", "--filter", " a ", "--date-from", "   ",
                 "--date-to", " 2024-05-01 ", "--top-k", "3"],
        "script": [{"path": "/api/cli/search", "body_json": {"results": [
            {"id": "n1", "node_type": "Task", "title": " Budget memo ", "score": 0.5,
             "data": {"z": 1, "a": {"y": 2, "b": 3}}},
            {"id": "", "node_id": "node-2", "score": "0.9", "data": {"title": "T", "text": "body"}},
            {"id": 12, "type": "Note", "snippet": "only snippet", "distance": 2, "score": 1},
            {},
            "not an object",
        ]}}],
        "requests": [post("/api/cli/search", {"query": "what  changed", "top_k": 3,
                                              "filters": {"labels": ["a", "b"], "date_to": "2024-05-01"}})],
        "out": search_out("what  changed", [
            hit(1, "n1", "Task", "Budget memo", score=0.5, data={"a": {"b": 3, "y": 2}, "z": 1}),
            hit(2, "node-2", title="T", snippet="body", data={"text": "body", "title": "T"}),
            hit(3, "12", "Note", snippet="only snippet", score=1.0, distance=2.0),
            hit(4),
            hit(5),
        ], ['5 result(s) for "what  changed"', "Filters: a, b", "1. [Task] Budget memo", "2. [Unknown] T",
            "3. [Note] only snippet", "4. [Unknown] (untitled)", "5. [Unknown] (untitled)"],
            top_k=3, labels=["a", "b"], date_to="2024-05-01"),
    },
    {
        "name": "only the first ten hits are listed",
        "argv": ["search", "many"],
        "script": [{"path": "/api/cli/search", "body_json": {"results": MANY}}],
        "requests": [post("/api/cli/search", {"query": "many", "top_k": 10})],
        "out": search_out("many", [hit(i, f"r{i}", title=f"Hit {i}") for i in range(1, 26)],
                          ['25 result(s) for "many"'] + [f"{i}. [Unknown] Hit {i}" for i in range(1, 11)]),
    },
    {
        "name": "a reply that is not an object has no results",
        "argv": ["search", "x"],
        "script": [{"path": "/api/cli/search", "body_json": [1, 2]}],
        "requests": [post("/api/cli/search", {"query": "x", "top_k": 10})],
        "out": search_out("x", [], ['0 result(s) for "x"']),
    },
    {
        "name": "405 on the primary path goes to the fallback",
        "argv": ["search", "q"],
        "script": [{"path": "/api/cli/search", "status": 405, "body_json": {"detail": "no"}},
                   {"path": "/v1/search", "body_json": {"results": [{"title": "From fallback"}]}}],
        "requests": [post("/api/cli/search", {"query": "q", "top_k": 10}),
                     post("/v1/search", {"query": "q", "top_k": 10})],
        "out": search_out("q", [hit(1, title="From fallback")], ['1 result(s) for "q"', "1. [Unknown] From fallback"]),
    },
    {
        "name": "a 404 from the fallback is final",
        "argv": ["search", "q"],
        "script": [{"path": "/api/cli/search", "status": 404},
                   {"path": "/v1/search", "status": 404, "body_json": {"detail": "gone"}}],
        "requests": [post("/api/cli/search", {"query": "q", "top_k": 10}),
                     post("/v1/search", {"query": "q", "top_k": 10})],
        "error": ("gone", 5, 404, {"detail": "gone"}),
    },
    {
        "name": "other errors take no fallback",
        "argv": ["search", "q"],
        "script": [{"path": "/api/cli/search", "status": 500, "body_json": {"error": "boom"}}],
        "requests": [post("/api/cli/search", {"query": "q", "top_k": 10})],
        "error": ("boom", 1, 500, {"error": "boom"}),
    },
    {
        "name": "--top-k 0 is refused first, before any token is looked for",
        "argv": ["search", "--top-k", "0"],
        "env": {"TORV_TOKEN": None},
        "error": ("--top-k must be at least 1.", 2),
    },
    {
        "name": "a blank query is refused",
        "argv": ["search", "  ", "\u3000"],
        "env": {"TORV_TOKEN": None},
        "error": ("Search query cannot be empty.", 2),
    },
    {
        "name": "no token",
        "argv": ["search", "x"],
        "env": {"TORV_TOKEN": None},
        "error": (NOT_AUTHENTICATED, 4, 401),
    },
    {
        "name": "no velt",
        "argv": ["search", "x"],
        "env": {"TORV_VELT_ID": None},
        "error": (MISSING_VELT, 2),
    },
]

ASK_BODY = {"question": "what is due", "stream": False}

ASK_CASES = [
    {
        "name": "empty reply",
        "argv": ["ask", "what", "is", "due"],
        "script": [{"path": "/api/cli/ask", "body_json": {}}],
        "requests": [post("/api/cli/ask", ASK_BODY)],
        "out": {
            "json": '{"schema_version":1,"question":"what is due","answer":"","source_ids":[],"sources":[],'
                    '"report_ids":[],"suggested_title":null}\n',
            "ndjson": '{"answer":"","question":"what is due","report_ids":[],"schema_version":1,"source_ids":[],'
                      '"sources":[],"suggested_title":null,"type":"ask.answer"}\n',
            "human": "No answer returned.\n",
        },
    },
    {
        "name": "text answer, sources and title",
        "argv": ["ask", " what is", "due  "],
        "script": [{"path": "/api/cli/ask", "body_json": {
            "answer": "  ", "text": " 42 ", "source_ids": ["s1", " ", 3, None, True], "sources": [{"b": 1, "a": 2}, "x"],
            "report_ids": "not a list", "suggested_title": "  Due list ", "question": "something else"}}],
        "requests": [post("/api/cli/ask", ASK_BODY)],
        "out": ask_out("what is due", "42", "42\nSources: s1, 3, true\n", source_ids=["s1", "3", "true"],
                       sources=[{"a": 2, "b": 1}, "x"], suggested_title="Due list"),
    },
    {
        "name": "a number answer and report ids",
        "argv": ["ask", "q"],
        "script": [{"path": "/api/cli/ask", "body_json": {"answer": 7, "text": "ignored", "report_ids": ["r1", 2.5]}}],
        "requests": [post("/api/cli/ask", {"question": "q", "stream": False})],
        "out": ask_out("q", "7", "7\n", report_ids=["r1", "2.5"]),
    },
    {
        "name": "an answer keeps its own line ends",
        "argv": ["ask", "q"],
        "script": [{"path": "/api/cli/ask", "body_json": {"response": "\nLine 1\nLine 2\n\n"}}],
        "requests": [post("/api/cli/ask", {"question": "q", "stream": False})],
        "out": ask_out("q", "Line 1\nLine 2", "Line 1\nLine 2\n"),
    },
    {
        "name": "only sources",
        "argv": ["ask", "q"],
        "script": [{"path": "/api/cli/ask", "body_json": {"sources": [1]}}],
        "requests": [post("/api/cli/ask", {"question": "q", "stream": False})],
        "out": ask_out("q", "", "No answer returned.\n", sources=[1]),
    },
    {
        "name": "404 on the primary path goes to the fallback",
        "argv": ["ask", "q"],
        "script": [{"path": "/api/cli/ask", "status": 404},
                   {"path": "/v1/ask", "body_json": {"answer": "from v1"}}],
        "requests": [post("/api/cli/ask", {"question": "q", "stream": False}),
                     post("/v1/ask", {"question": "q", "stream": False})],
        "out": ask_out("q", "from v1", "from v1\n"),
    },
    {
        "name": "a 405 from the fallback is final",
        "argv": ["ask", "q"],
        "script": [{"path": "/api/cli/ask", "status": 405}, {"path": "/v1/ask", "status": 405}],
        "requests": [post("/api/cli/ask", {"question": "q", "stream": False}),
                     post("/v1/ask", {"question": "q", "stream": False})],
        "error": ("HTTP 405", 1, 405),
    },
    {
        "name": "an empty question is refused without a token",
        "argv": ["ask"],
        "env": {"TORV_TOKEN": None},
        "error": ("Question cannot be empty.", 2),
    },
    {
        "name": "no velt",
        "argv": ["ask", "q"],
        "env": {"TORV_VELT_ID": ""},
        "error": (MISSING_VELT, 2),
    },
]


class SearchTest(CaseTest):
    def test_search(self):
        self.run_cases(SEARCH_CASES)

    def test_ask(self):
        self.run_cases(ASK_CASES)

    def test_ask_waits_longer_than_search(self):
        # Both against a service that never answers: search gives up after
        # 30 seconds, ask is still waiting then.
        with FakeService(script=[{"fault": "stall"}]) as service:
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": tempfile.mkdtemp(), "LANG": "C.UTF-8",
                   **torv_env(service)}
            start = time.monotonic()
            procs = {name: subprocess.Popen([TORV_BIN, "--output", "human", name, "q"], env=env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                     for name in ("search", "ask")}
            try:
                _, search_err = procs["search"].communicate(timeout=60)
                waited = time.monotonic() - start
                self.assertEqual(procs["search"].returncode, 1)
                self.assertTrue(search_err.startswith(b"HTTP request failed: "), search_err)
                self.assertGreater(waited, 29)
                time.sleep(3)
                self.assertIsNone(procs["ask"].poll(), "ask gave up as early as search")
            finally:
                for proc in procs.values():
                    if proc.poll() is None:
                        proc.kill()
                    proc.communicate()


if __name__ == "__main__":
    unittest.main()
