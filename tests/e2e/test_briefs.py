"""The `briefs` commands end to end: one POST each, with "velt_id" added to
the body, and the generic rendering of the reply."""

import unittest

from cases import CaseTest, reply_rule, send

BRIEF = {"brief": {"id": "b1", "title": "Morning", "status": "ready"}, "sections": [{"h": "x"}]}
BRIEF_HUMAN = "Brief result ready.\nID: b1\nName: Morning\nStatus: ready\n"
NOT_AUTHENTICATED = "Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN."


def brief_case(name, argv, path, body, label, reply=BRIEF, human=BRIEF_HUMAN, **extra):
    return {"name": name, "argv": ["briefs", *argv], "script": [reply_rule(path, reply, method="POST")],
            "requests": [send("POST", path, body)], "label": label, "reply": reply, "human": human, **extra}


class BriefsTest(CaseTest):
    def test_briefs(self):
        self.run_cases([
            brief_case("daily without a date", ["daily"], "/api/cli/briefs/daily",
                       {"refresh": False, "velt_id": "velt-1"}, "briefs.daily"),
            brief_case("daily with a blank date", ["daily", "--date", "  ", "--refresh"], "/api/cli/briefs/daily",
                       {"refresh": True, "velt_id": "velt-1"}, "briefs.daily", modes=["json"]),
            brief_case("daily with a date trimmed", ["daily", "--date", " 2024-05-01 "], "/api/cli/briefs/daily",
                       {"date": "2024-05-01", "refresh": False, "velt_id": "velt-1"}, "briefs.daily",
                       modes=["json"]),
            brief_case("project without since sends null", ["project", " p1 "], "/api/cli/briefs/project",
                       {"project_id": " p1 ", "refresh": False, "since": None, "velt_id": "velt-1"},
                       "briefs.project"),
            brief_case("project with an empty since", ["project", "p1", "--since", "", "--refresh"],
                       "/api/cli/briefs/project",
                       {"project_id": "p1", "refresh": True, "since": "", "velt_id": "velt-1"}, "briefs.project",
                       modes=["json"]),
            brief_case("project since kept unchanged", ["project", "p1", "--since", " 2024-01-01T00:00:00Z "],
                       "/api/cli/briefs/project",
                       {"project_id": "p1", "refresh": False, "since": " 2024-01-01T00:00:00Z ",
                        "velt_id": "velt-1"}, "briefs.project", modes=["json"]),
            brief_case("contact", ["contact", "c 1", "--refresh"], "/api/cli/briefs/contact",
                       {"contact_id": "c 1", "refresh": True, "velt_id": "velt-1"}, "briefs.contact",
                       reply={"data": {"brief": {"id": "b2"}}, "type": "brief"},
                       human="Brief result ready.\nID: b2\n"),
            brief_case("meeting prep", ["meeting-prep", "e1"], "/api/cli/briefs/meeting-prep",
                       {"event_id": "e1", "refresh": False, "velt_id": "velt-1"}, "briefs.meeting_prep",
                       reply=[], human="Brief result ready.\n"),
            brief_case("what changed with the defaults", ["what-changed"], "/api/cli/briefs/what-changed",
                       {"scope": "velt", "since": None, "velt_id": "velt-1"}, "briefs.what_changed"),
            brief_case("what changed with options", ["what-changed", "--since", "yesterday", "--scope", " "],
                       "/api/cli/briefs/what-changed",
                       {"scope": " ", "since": "yesterday", "velt_id": "velt-1"}, "briefs.what_changed",
                       modes=["json"]),
            {
                "name": "service error",
                "argv": ["briefs", "daily"],
                "script": [reply_rule("/api/cli/briefs/daily", {"detail": "no brief"}, status=404)],
                "requests": [send("POST", "/api/cli/briefs/daily", {"refresh": False, "velt_id": "velt-1"})],
                "error": ("no brief", 5, 404, {"detail": "no brief"}),
            },
            {
                "name": "no token: nothing sent",
                "argv": ["briefs", "contact", "c1"],
                "env": {"TORV_TOKEN": None},
                "error": (NOT_AUTHENTICATED, 4, 401, None),
            },
        ])


if __name__ == "__main__":
    unittest.main()
