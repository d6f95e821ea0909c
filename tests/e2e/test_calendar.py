"""The `calendar` commands end to end: events list and get, the upsert of a
JSON document with PUT (read and checked before the remote context), and
meeting preparation."""

import unittest

from cases import CaseTest, get, reply_rule, send

NOT_AUTHENTICATED = "Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN."
EVENTS = "/api/cli/calendar/events"
TWO_EVENTS = {"events": [{"id": "e1"}, {"id": "e2"}], "total": 2}


def upsert_case(name, document: bytes, sent, reply=None, **extra):
    reply = reply if reply is not None else {"events": [{"id": "e1"}], "upserted": 1}
    case = {"name": name, "argv": ["calendar", "events", "upsert", "--file", "~/in/events.json"],
            "files": {"in/events.json": document},
            "script": [reply_rule(EVENTS, reply, method="PUT")],
            "requests": [send("PUT", EVENTS, sent)], "label": "calendar.events.upsert", "reply": reply,
            "human": "Events result ready.\nEvents: 1\n"}
    case.update(extra)
    return case


def refused_document(name, document: bytes, message, env=None):
    """A document that fails before anything else, even without a token."""
    return {"name": name, "argv": ["calendar", "events", "upsert", "--file", "~/in/events.json"],
            "files": {"in/events.json": document} if document is not None else {},
            "env": env or {"TORV_TOKEN": None}, "error": (message, 2, None, None)}


class CalendarEventsTest(CaseTest):
    def test_list_and_get(self):
        self.run_cases([
            {
                "name": "every query pair, values encoded",
                "argv": ["calendar", "events", "list", "--from", "2024-05-01T00:00:00+02:00", "--to", "2024-05-02",
                         "--include-attendees", "--limit", "0"],
                "script": [reply_rule(EVENTS, TWO_EVENTS)],
                "requests": [get(EVENTS + "?from=2024-05-01T00%3A00%3A00%2B02%3A00&to=2024-05-02"
                                 "&include_attendees=true&limit=0")],
                "label": "calendar.events.list",
                "reply": TWO_EVENTS,
                "human": "Events result ready.\nEvents: 2\n",
            },
            {
                "name": "defaults, values sent unchanged",
                "argv": ["calendar", "events", "list", "--from", "", "--to", " a b"],
                "script": [reply_rule(EVENTS, {"events": []})],
                "requests": [get(EVENTS + "?from=&to=%20a%20b&limit=100")],
                "modes": ["human"],
                "human": "Events result ready.\nEvents: 0\n",
            },
            {
                "name": "get with an encoded id",
                "argv": ["calendar", "events", "get", "e 1/2"],
                "script": [reply_rule(EVENTS + "/e%201%2F2", {"event": {"id": "e 1/2", "title": "Board",
                                                                       "state": "confirmed"}})],
                "requests": [get(EVENTS + "/e%201%2F2")],
                "label": "calendar.events.get",
                "reply": {"event": {"id": "e 1/2", "title": "Board", "state": "confirmed"}},
                "human": "Event result ready.\nID: e 1/2\nName: Board\nStatus: confirmed\n",
            },
            {
                "name": "get of an unknown event",
                "argv": ["calendar", "events", "get", "e9"],
                "script": [reply_rule(EVENTS + "/e9", {"detail": "Event not found"}, status=404)],
                "requests": [get(EVENTS + "/e9")],
                "error": ("Event not found", 5, 404, {"detail": "Event not found"}),
            },
        ])

    def test_upsert(self):
        self.run_cases([
            upsert_case("an array is wrapped in events", b'[{"id":"e1"},{"id":"e2","title":"Caf\xc3\xa9"}]',
                        {"events": [{"id": "e1"}, {"id": "e2", "title": "Caf\u00e9"}], "velt_id": "velt-1"}),
            upsert_case("one event object is wrapped", b'{"title": "Board", "id": "e1"}\n',
                        {"events": [{"id": "e1", "title": "Board"}], "velt_id": "velt-1"}, modes=["json"]),
            upsert_case("a named pipe whose writer comes late is read to its end", None,
                        {"events": [{"id": "e1"}], "velt_id": "velt-1"},
                        files={}, fifos={"in/events.json": b'[{"id": "e1"}]'}),
            upsert_case("a lone value is wrapped as one event", b'"e1"',
                        {"events": ["e1"], "velt_id": "velt-1"}, modes=["json"]),
            upsert_case("events and an own velt id are kept", b'{"events": {"x": 1}, "velt_id": null, "note": 1}',
                        {"events": {"x": 1}, "note": 1, "velt_id": None}, modes=["json"]),
            {
                "name": "service error on the PUT",
                "argv": ["calendar", "events", "upsert", "--file", "{HOME}/e.json"],
                "files": {"e.json": b"[]"},
                "script": [reply_rule(EVENTS, {"detail": "bad events"}, status=422, method="PUT")],
                "requests": [send("PUT", EVENTS, {"events": [], "velt_id": "velt-1"})],
                "error": ("bad events", 1, 422, {"detail": "bad events"}),
            },
            {
                "name": "a good document without a token",
                "argv": ["calendar", "events", "upsert", "--file", "~/e.json"],
                "files": {"e.json": b"[]"},
                "env": {"TORV_TOKEN": None},
                "error": (NOT_AUTHENTICATED, 4, 401, None),
            },
            refused_document("syntax error", b'{"id": }\n',
                             "Invalid JSON in {HOME}/in/events.json: parse error at line 1, column 8: syntax error "
                             "while parsing value - unexpected '}'; expected '[', '{', or a literal"),
            refused_document("missing file", None,
                             "Failed to read {HOME}/in/events.json: No such file or directory"),
            refused_document("not UTF-8", b'{"title": "caf\xe9"}',
                             "Failed to read {HOME}/in/events.json: stream did not contain valid UTF-8"),
            refused_document("nested too deeply", b"[" * 200 + b"]" * 200,
                             "Invalid JSON in {HOME}/in/events.json: arrays and objects nest deeper than 128 levels"),
            refused_document("empty file", b"",
                             "Invalid JSON in {HOME}/in/events.json: parse error at line 1, column 1: syntax error "
                             "while parsing value - unexpected end of input; expected '[', '{', or a literal"),
            {
                "name": "a directory",
                "argv": ["calendar", "events", "upsert", "--file", "~/in"],
                "files": {"in/x": b""},
                "env": {"TORV_TOKEN": None},
                "error": ("Failed to read {HOME}/in: Is a directory", 2, None, None),
            },
            upsert_case("a 20 MiB document is read whole", b"[" + b" " * (20 << 20) + b'{"id":"e1"}]',
                        {"events": [{"id": "e1"}], "velt_id": "velt-1"}, modes=["json"]),
        ])

    def test_meeting_prep(self):
        self.run_cases([
            {
                "name": "id in the path, refresh in the body",
                "argv": ["calendar", "meeting-prep", "a b"],
                "script": [reply_rule("/api/cli/calendar/meeting-prep/a%20b", {"brief": {"id": "b9"}})],
                "requests": [send("POST", "/api/cli/calendar/meeting-prep/a%20b",
                                  {"refresh": False, "velt_id": "velt-1"})],
                "label": "calendar.meeting_prep",
                "reply": {"brief": {"id": "b9"}},
                "human": "Brief result ready.\nID: b9\n",
            },
            {
                "name": "refresh",
                "argv": ["calendar", "meeting-prep", "e1", "--refresh"],
                "script": [reply_rule("/api/cli/calendar/meeting-prep/e1", {"ok": True})],
                "requests": [send("POST", "/api/cli/calendar/meeting-prep/e1", {"refresh": True, "velt_id": "velt-1"})],
                "modes": ["ndjson"],
                "label": "calendar.meeting_prep",
                "reply": {"ok": True},
            },
        ])


if __name__ == "__main__":
    unittest.main()
