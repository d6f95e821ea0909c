"""`jobs get` and `capture status` end to end: the status request with its
fallback path, and the status summary in every output mode."""

import unittest

from cases import CaseTest, get, reply_rule

NOT_AUTHENTICATED = "Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN."

FULL_JOB = {
    "job_id": "j1",
    "status": " running ",
    "task_type": "ingest",
    "source_ids": ["s1", "", 3, "s2"],
    "file_ids": ["f1", 2, "", "f3"],
    "source_links": ["link-a", {"href": "h1"}, {"url": None, "href": "h2"}, {"id": "s9"}, 5],
    "memory_ids": ["m1"],
    "files": [{"status": "failed"}, {"status": "done"}, {"status": None}, {"status": "done"}],
    "errors": ["e1", "e2"],
    "error": "boom",
}
FULL_JOB_HUMAN = (
    "Job j1:  running \n"
    "Task: ingest ( running )\n"
    "Sources: s1, s2\n"
    "File ID(s): f1, f3\n"
    "Source links: link-a, h1, s9\n"
    "Memories: m1\n"
    "Files: 4 total (done: 2, failed: 1, unknown: 1)\n"
    "Errors: e1; e2\n"
)


class JobStatusTest(CaseTest):
    def test_jobs_get(self):
        self.run_cases([
            {
                "name": "every status line",
                "argv": ["jobs", "get", "j1"],
                "script": [reply_rule("/api/cli/jobs/j1", FULL_JOB)],
                "requests": [get("/api/cli/jobs/j1")],
                "label": "jobs.get",
                "reply": FULL_JOB,
                "human": FULL_JOB_HUMAN,
            },
            {
                "name": "id encoded as one path segment",
                "argv": ["jobs", "get", "a/b c"],
                "script": [reply_rule("/api/cli/jobs/a%2Fb%20c", {"job_id": "a/b c", "status": "done"})],
                "requests": [get("/api/cli/jobs/a%2Fb%20c")],
                "label": "jobs.get",
                "reply": {"job_id": "a/b c", "status": "done"},
                "human": "Job a/b c: done\n",
            },
            {
                "name": "capture id first when the job id is empty",
                "argv": ["jobs", "get", "j1"],
                "script": [reply_rule("/api/cli/jobs/j1", {"job_id": "", "capture_id": "c7", "processing_state":
                                                           "indexing", "status": "queued", "task_type": "ingest",
                                                           "errors": [], "error": "late"})],
                "requests": [get("/api/cli/jobs/j1")],
                "modes": ["human"],
                "human": "Job c7: indexing\nCapture: c7\nTask: ingest (queued)\nError: late\n",
            },
            {
                "name": "a reply that is no object",
                "argv": ["jobs", "get", "j1"],
                "script": [reply_rule("/api/cli/jobs/j1", [1, 2])],
                "requests": [get("/api/cli/jobs/j1")],
                "label": "jobs.get",
                "reply": [1, 2],
                "human": "Job unknown: unknown\n",
            },
            {
                "name": "fallback after 404, no velt id needed",
                "argv": ["jobs", "get", "j1"],
                "env": {"TORV_VELT_ID": None},
                "script": [reply_rule("/api/cli/jobs/j1", {"detail": "unknown path"}, status=404),
                           reply_rule("/v1/jobs/j1", {"job_id": "j1", "status": "running", "type": "job"})],
                "requests": [get("/api/cli/jobs/j1", velt=None), get("/v1/jobs/j1", velt=None)],
                "label": "jobs.get",
                "reply": {"job_id": "j1", "status": "running", "type": "job"},
                "human": "Job j1: running\n",
            },
            {
                "name": "an empty velt id sends no velt header",
                "argv": ["--velt-id", "", "jobs", "get", "j1"],
                "script": [reply_rule("/api/cli/jobs/j1", {"job_id": "j1"})],
                "requests": [get("/api/cli/jobs/j1", velt=None)],
                "modes": ["human"],
                "human": "Job j1: unknown\n",
            },
            {
                "name": "fallback after 405 answers 404",
                "argv": ["jobs", "get", "j1"],
                "script": [reply_rule("/api/cli/jobs/j1", {}, status=405),
                           reply_rule("/v1/jobs/j1", {"detail": "no such job"}, status=404)],
                "requests": [get("/api/cli/jobs/j1"), get("/v1/jobs/j1")],
                "error": ("no such job", 5, 404, {"detail": "no such job"}),
            },
            {
                "name": "fallback answers 405: exit status 1",
                "argv": ["jobs", "get", "j1"],
                "script": [reply_rule("/api/cli/jobs/j1", {}, status=404),
                           reply_rule("/v1/jobs/j1", {"error": "method"}, status=405)],
                "requests": [get("/api/cli/jobs/j1"), get("/v1/jobs/j1")],
                "error": ("method", 1, 405, {"error": "method"}),
            },
            {
                "name": "other errors try no fallback",
                "argv": ["jobs", "get", "j1"],
                "script": [reply_rule("/api/cli/jobs/j1", {"detail": "down"}, status=500),
                           reply_rule("/v1/jobs/j1", {"job_id": "j1"})],
                "requests": [get("/api/cli/jobs/j1")],
                "error": ("down", 1, 500, {"detail": "down"}),
            },
            {
                "name": "no token: nothing sent",
                "argv": ["jobs", "get", "j1"],
                "env": {"TORV_TOKEN": None},
                "error": (NOT_AUTHENTICATED, 4, 401, None),
            },
        ])

    def test_capture_status(self):
        self.run_cases([
            {
                "name": "capture id first, no Capture line",
                "argv": ["capture", "status", "c7"],
                "script": [reply_rule("/api/cli/capture/status/c7",
                                      {"capture_id": "c7", "job_id": "j1", "status": "done", "type": "capture"})],
                "requests": [get("/api/cli/capture/status/c7")],
                "label": "capture.status",
                "reply": {"capture_id": "c7", "job_id": "j1", "status": "done", "type": "capture"},
                "human": "Capture c7: done\n",
            },
            {
                "name": "fallback path of captures",
                "argv": ["capture", "status", "c/7"],
                "script": [reply_rule("/api/cli/capture/status/c%2F7", {}, status=404),
                           reply_rule("/v1/captures/c%2F7/status", {"job_id": "j1", "processing_state": "ok"})],
                "requests": [get("/api/cli/capture/status/c%2F7"), get("/v1/captures/c%2F7/status")],
                "label": "capture.status",
                "reply": {"job_id": "j1", "processing_state": "ok"},
                "human": "Capture j1: ok\n",
            },
        ])


if __name__ == "__main__":
    unittest.main()
