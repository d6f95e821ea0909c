"""`torv reminders` end to end: the exact request and output of every command."""

import unittest

from cases import CaseTest, with_velt

REMINDER = {"reminder": {"id": "R-1", "title": "Call home", "state": "pending"}}
REMINDER_HUMAN = "Reminder result ready.\nID: R-1\nName: Call home\nStatus: pending\n"
REMINDERS = {"data": {"reminders": [{"id": "R-1"}], "total": 1}}
REMINDERS_HUMAN = "Reminders result ready.\nReminders: 1\n"
CREATE_DEFAULTS = {"strategy": "absolute", "channel": "in_app"}


def record(name, argv, request, label, reply=REMINDER, human=REMINDER_HUMAN, **extra):
    return {"name": name, "argv": argv, "request": request, "label": label, "reply": reply, "human": human,
            **extra}


class RemindersTest(CaseTest):
    json_args = ("--json",)

    def test_create(self):
        self.run_cases([
            record("two words, defaults", ["reminders", "create", "Call", "home"],
                   ("POST", "/api/cli/reminders", with_velt({"title": "Call home", **CREATE_DEFAULTS})),
                   "reminders.create"),
            record("no title words", ["reminders", "create"],
                   ("POST", "/api/cli/reminders", with_velt({"title": "", **CREATE_DEFAULTS})),
                   "reminders.create"),
            record("relative reminder with a negative duration offset",
                   ["reminders", "create", "Prep", "--strategy", "relative", "--relative-to", "due_at",
                    "--offset=-PT15M", "--task-id", " T-1 "],
                   ("POST", "/api/cli/reminders",
                    with_velt({"title": "Prep", "strategy": "relative", "relative_to": "due_at",
                               "offset": "-PT15M", "task_id": "T-1", "channel": "in_app"})),
                   "reminders.create"),
            record("schedule trimmed, channel and strategy raw",
                   ["reminders", "create", "Standup", "--schedule", "  FREQ=DAILY ", "--channel", " email ",
                    "--absolute-at", "2026-01-05T09:00:00Z", "--offset", "   "],
                   ("POST", "/api/cli/reminders",
                    with_velt({"title": "Standup", "strategy": "absolute", "schedule": "FREQ=DAILY",
                               "channel": " email ", "absolute_at": "2026-01-05T09:00:00Z"})),
                   "reminders.create"),
        ])

    def test_list_and_due_soon(self):
        self.run_cases([
            record("list defaults", ["reminders", "list"], ("GET", "/api/cli/reminders?limit=50&offset=0", None),
                   "reminders.list", reply=REMINDERS, human=REMINDERS_HUMAN),
            record("list filters in order; limit 0 is sent",
                   ["reminders", "list", "--state", "pending,sent", "--state", "pending", "--task-id", " T-1 ",
                    "--due-before", "2026-02-01", "--due-after", "  ", "--limit", "0", "--offset", "5"],
                   ("GET", "/api/cli/reminders?task_id=T-1&due_before=2026-02-01&state=pending%2Csent"
                           "&limit=0&offset=5", None),
                   "reminders.list", reply=REMINDERS, human=REMINDERS_HUMAN),
            record("due-soon defaults", ["reminders", "due-soon"],
                   ("GET", "/api/cli/reminders/due-soon?window=PT24H&limit=50", None),
                   "reminders.due_soon", reply=REMINDERS, human=REMINDERS_HUMAN),
            record("due-soon window sent unchanged", ["reminders", "due-soon", "--window", "  ", "--limit", "0"],
                   ("GET", "/api/cli/reminders/due-soon?window=%20%20&limit=0", None),
                   "reminders.due_soon", reply=REMINDERS, human=REMINDERS_HUMAN),
        ])

    def test_snooze_complete_dismiss(self):
        self.run_cases([
            record("snooze with neither option", ["reminders", "snooze", "R-1"],
                   ("POST", "/api/cli/reminders/R-1/snooze", with_velt({})), "reminders.snooze"),
            record("snooze with both options trimmed",
                   ["reminders", "snooze", "R-1", "--until", " 2026-01-06T09:00:00Z ", "--duration", "PT1H"],
                   ("POST", "/api/cli/reminders/R-1/snooze",
                    with_velt({"until": "2026-01-06T09:00:00Z", "duration": "PT1H"})), "reminders.snooze"),
            record("complete without the flag", ["reminders", "complete", "R-1"],
                   ("POST", "/api/cli/reminders/R-1/complete", with_velt({"complete_task": False})),
                   "reminders.complete"),
            record("complete with the task", ["reminders", "complete", "R-1", "--complete-task"],
                   ("POST", "/api/cli/reminders/R-1/complete", with_velt({"complete_task": True})),
                   "reminders.complete"),
            record("dismiss an encoded id", ["reminders", "dismiss", "r/1"],
                   ("POST", "/api/cli/reminders/r%2F1/dismiss", with_velt({})), "reminders.dismiss",
                   reply={"status": "dismissed"}, human="Reminder result ready.\n"),
        ])

    def test_service_errors_pass_through(self):
        self.run_cases([
            {"name": "409 with message", "argv": ["reminders", "dismiss", "R-1"],
             "rule": {"status": 409, "body_json": {"message": "already dismissed"}},
             "request": ("POST", "/api/cli/reminders/R-1/dismiss", with_velt({})),
             "error": ("already dismissed", 1, 409, {"message": "already dismissed"})},
        ])


if __name__ == "__main__":
    unittest.main()
