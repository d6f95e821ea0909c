"""`topics query` and `topics activity` end to end: the body each posts, the
output records and human texts, and their checks."""

import unittest

from cases import CaseTest, compact_in_order, sorted_body

MISSING_VELT = "Missing velt context. Pass --velt-id, set TORV_VELT_ID, or store velt_id in the selected profile."
NO_TOPIC = "At least one --topic is required."


def item(id="", node_type="Unknown", title=None, snippet="", updated=None, created=None, matched=()):
    return {"id": id, "node_type": node_type, "title": title, "snippet": snippet, "updatedAt": updated,
            "createdAt": created, "matched_topics": list(matched)}


def outputs(label, record, lines):
    return {"json": compact_in_order(record) + "\n",
            "ndjson": sorted_body({**record, "type": label}).decode() + "\n",
            "human": "\n".join(lines) + "\n"}


def query_out(items, paging, lines, topics=("a",), match="any", limit=25, offset=0, sort="relevance",
              since=None, until=None, exclude=()):
    record = {"schema_version": 1, "topics": list(topics), "match": match, "limit": limit, "offset": offset,
              "sort": sort, "window": {"since": since, "until": until}, "exclude_node_types": list(exclude),
              "items": items, "paging": dict(zip(("limit", "offset", "total", "has_more"), paging))}
    return outputs("topics.query", record, lines)


def activity_out(total, rows, lines, topics=("a",), match="any", since=None, until=None, exclude=()):
    record = {"schema_version": 1, "topics": list(topics), "match": match,
              "window": {"since": since, "until": until}, "exclude_node_types": list(exclude), "total": total,
              "by_node_type": [{"node_type": n, "count": c} for n, c in rows]}
    return outputs("topics.activity", record, lines)


def post(target, body):
    return {"method": "POST", "target": target, "body": sorted_body(body)}


QUERY_A = {"topics": ["a"], "match": "any", "limit": 25, "offset": 0, "sort": "relevance"}
TWELVE = [{"id": f"i{n}", "title": f"Item {n}"} for n in range(1, 13)]

CASES = [
    {
        "name": "query: one topic, empty reply",
        "argv": ["topics", "query", "-t", "a"],
        "script": [{"path": "/api/topics/query", "body_json": {}}],
        "requests": [post("/api/topics/query", QUERY_A)],
        "out": {
            "json": '{"schema_version":1,"topics":["a"],"match":"any","limit":25,"offset":0,"sort":"relevance",'
                    '"window":{"since":null,"until":null},"exclude_node_types":[],"items":[],'
                    '"paging":{"limit":25,"offset":0,"total":0,"has_more":false}}\n',
            "ndjson": '{"exclude_node_types":[],"items":[],"limit":25,"match":"any","offset":0,'
                      '"paging":{"has_more":false,"limit":25,"offset":0,"total":0},"schema_version":1,'
                      '"sort":"relevance","topics":["a"],"type":"topics.query","window":{"since":null,"until":null}}\n',
            "human": "Topic query: 0 match(es)\nPaging: offset=0 limit=25 has_more=false\n",
        },
    },
    {
        "name": "query: every option, items and paging from the reply",
        "argv": ["topics", "query", "-t", "a, b ,", "--topic", "a", "--match", "all", "--exclude-node-type",
                 "Task,Note", "--exclude-node-types", "Task", "--since", "  ", "--until", " 2024-06-01 ",
                 "--recent", "--sort", "relevance", "--limit", "5", "--offset", "2"],
        "script": [{"path": "/api/topics/query", "body_json": {
            "items": [{"id": "i1", "node_type": "Task", "title": " T1 ", "snippet": "s1", "updated_at": "2024-01-02",
                       "createdAt": "2024-01-01", "matched_topics": ["a", " ", 2]},
                      {"id": 7, "title": " ", "snippet": "just snippet", "matched_topics": "x"},
                      {}],
            "paging": {"limit": 5, "offset": "2", "total": 40, "has_more": True}}}],
        "requests": [post("/api/topics/query", {
            "topics": ["a", "b"], "match": "all", "limit": 5, "offset": 2, "sort": "recent",
            "exclude_node_types": ["Task", "Note"], "window": {"until": "2024-06-01"}})],
        "out": query_out(
            [item("i1", "Task", "T1", "s1", "2024-01-02", "2024-01-01", ["a", "2"]),
             item("7", snippet="just snippet"), item()],
            (5, 2, 40, True),
            ["Topic query: 40 match(es)", "1. [Task] T1 (topics: a, 2)", "2. [Unknown] just snippet",
             "3. [Unknown] ", "Paging: offset=2 limit=5 has_more=true"],
            topics=["a", "b"], match="all", limit=5, offset=2, sort="recent", until="2024-06-01",
            exclude=["Task", "Note"]),
    },
    {
        "name": "query: --sort recent alone; paging members that are not counts fall back",
        "argv": ["topics", "query", "-t", "a", "--sort", "recent"],
        "script": [{"path": "/api/topics/query", "body_json": {
            "items": TWELVE, "paging": {"limit": -1, "total": 3.0, "has_more": "yes"}}}],
        "requests": [post("/api/topics/query", {**QUERY_A, "sort": "recent"})],
        "out": query_out(
            [item(f"i{n}", title=f"Item {n}") for n in range(1, 13)], (25, 0, 12, False),
            ["Topic query: 12 match(es)"] + [f"{n}. [Unknown] Item {n}" for n in range(1, 11)]
            + ["Paging: offset=0 limit=25 has_more=false"],
            sort="recent"),
    },
    {
        "name": "query: --limit 0 is refused before the topic check and any token",
        "argv": ["topics", "query", "--limit", "0"],
        "env": {"TORV_TOKEN": None},
        "error": ("--limit must be at least 1.", 2),
    },
    {
        "name": "query: topics that collect to nothing",
        "argv": ["topics", "query", "-t", " , ", "-t", ""],
        "env": {"TORV_TOKEN": None},
        "error": (NO_TOPIC, 2),
    },
    {
        "name": "query: a 404 has no fallback",
        "argv": ["topics", "query", "-t", "a"],
        "script": [{"path": "/api/topics/query", "status": 404, "body_json": {"detail": "no topics here"}}],
        "requests": [post("/api/topics/query", QUERY_A)],
        "error": ("no topics here", 5, 404, {"detail": "no topics here"}),
    },
    {
        "name": "activity: rows and counts",
        "argv": ["topics", "activity", "-t", "a"],
        "script": [{"path": "/api/topics/activity", "body_json": {"total": 5, "by_node_type": [
            {"node_type": "Task", "count": 3}, {"count": 3.0}, {"node_type": " Note ", "count": -1},
            {"node_type": "X", "count": "3"}]}}],
        "requests": [post("/api/topics/activity", {"topics": ["a"], "match": "any"})],
        "out": activity_out(5, [("Task", 3), ("Unknown", 0), ("Note", 0), ("X", 0)],
                            ["Topic activity total: 5", "- Task: 3", "- Unknown: 0", "- Note: 0", "- X: 0"]),
    },
    {
        "name": "activity: window, exclusions, a negative total",
        "argv": ["topics", "activity", "-t", "a", "--match", "all", "--since", " 2024 ", "--exclude-node-type", "Task"],
        "script": [{"path": "/api/topics/activity", "body_json": {"total": -2, "by_node_type": "none"}}],
        "requests": [post("/api/topics/activity", {"topics": ["a"], "match": "all", "exclude_node_types": ["Task"],
                                                  "window": {"since": "2024"}})],
        "out": activity_out(0, [], ["Topic activity total: 0"], match="all", since="2024", exclude=["Task"]),
    },
    {
        "name": "activity: a fractional total",
        "argv": ["topics", "activity", "-t", "a"],
        "script": [{"path": "/api/topics/activity", "body_json": {"total": 2.5}}],
        "requests": [post("/api/topics/activity", {"topics": ["a"], "match": "any"})],
        "out": activity_out(0, [], ["Topic activity total: 0"]),
        "modes": ["json"],
    },
    {
        "name": "activity: no topic, no token",
        "argv": ["topics", "activity"],
        "env": {"TORV_TOKEN": None},
        "error": (NO_TOPIC, 2),
    },
    {
        "name": "activity: no velt after the topic check",
        "argv": ["topics", "activity", "-t", "a"],
        "env": {"TORV_VELT_ID": None},
        "error": (MISSING_VELT, 2),
    },
]


class TopicsTest(CaseTest):
    def test_topics(self):
        self.run_cases(CASES)


if __name__ == "__main__":
    unittest.main()
