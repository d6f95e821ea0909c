"""`capture text` and `capture file` end to end: the remote context before
the text or file checks, the JSON and multipart requests with their fallback
path, and the completed capture receipt in every output mode."""

import re
import unittest

from cases import (CaseTest, file_part, multipart, reply_rule, send, text_part)

NOT_AUTHENTICATED = "Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN."
MISSING_VELT = "Missing velt context. Pass --velt-id, set TORV_VELT_ID, or store velt_id in the selected profile."
EMPTY_TEXT = "capture text requires non-empty text."
LOCAL_ID = r"capture-text-\d+-\d+"
BAD_MIME_TYPE = "--mime-type must not contain line ends or other control characters."
# Over 1 MiB: the fake service logs it as a file of its raw bytes, not in its JSON log.
BIG_FILE = b"\xff" * (70 * 1024 * 1024)

TEXT_RECEIPT = {
    "capture_id": "c1",
    "details": {"capture_type": "text", "tags": ["a", "b"], "velt_id": "velt-1"},
    "file_ids": [],
    "job_id": "j1",
    "links": {"capture": "/v1/captures/c1", "job": "/v1/jobs/j1"},
    "message": "Text capture queued.",
    "operation_id": "j1",
    "source_links": [],
    "status": "queued",
    "tags": ["a", "b"],
}

FALLBACK_RECEIPT = {
    "capture_id": "c1",
    "details": {"capture_type": "text", "sources": [{"url": "u1"}], "velt_id": "velt-1"},
    "file_ids": [],
    "job_id": "t5",
    "links": {"capture": "/v1/captures/c1", "job": "/v1/jobs/t5"},
    "message": "Text capture queued.",
    "operation_id": "t5",
    "source_links": [{"url": "u1"}],
    "status": "queued",
    "task_id": "t5",
}

SPARSE_RECEIPT_HEAD = ('{"details":{"capture_type":"text","velt_id":"velt-1"},"file_ids":[],'
                       '"message":"Text capture queued.","operation_id":"')


class CaptureTextTest(CaseTest):
    def test_capture_text(self):
        self.run_cases([
            {
                "name": "words joined, tags normalised, instructions trimmed",
                "argv": ["capture", "text", "  call  Ann   back ", "today", "--tag", "#a, b", "--tag", "A",
                         "--instructions", " summarise "],
                "script": [reply_rule("/api/cli/capture/text", {"job_id": "j1", "capture_id": "c1",
                                                                "status": "queued"})],
                "requests": [send("POST", "/api/cli/capture/text", {
                    "instructions": "summarise", "tags": ["a", "b"], "text": "call  Ann   back  today",
                    "velt_id": "velt-1"})],
                "label": "capture.text",
                "reply": TEXT_RECEIPT,
                "human": "Capture queued.\nOperation ID: j1\nStatus: queued\nJob ID: j1\nCapture ID: c1\n"
                         "Tags: a, b\n",
            },
            {
                "name": "fallback after 405 with the same body",
                "argv": ["capture", "text", "hello", "--instructions", "   ", "--tag", "#"],
                "script": [reply_rule("/api/cli/capture/text", {"detail": "no"}, status=405),
                           reply_rule("/v1/capture/text", {"task_id": "t5", "capture_id": "c1", "source_links": "x",
                                                           "details": {"sources": [{"url": "u1"}]}})],
                "requests": [send("POST", "/api/cli/capture/text", {"text": "hello", "velt_id": "velt-1"}),
                             send("POST", "/v1/capture/text", {"text": "hello", "velt_id": "velt-1"})],
                "label": "capture.text",
                "reply": FALLBACK_RECEIPT,
                "human": "Capture queued.\nOperation ID: t5\nStatus: queued\nJob ID: t5\nCapture ID: c1\n"
                         "Source links: u1\n",
            },
            {
                "name": "a sparse reply gets a local operation id",
                "argv": ["capture", "text", "x"],
                "script": [reply_rule("/api/cli/capture/text", {})],
                "requests": [send("POST", "/api/cli/capture/text", {"text": "x", "velt_id": "velt-1"})],
                "out": {
                    "human": re.compile(r"\ACapture queued\.\nOperation ID: " + LOCAL_ID + r"\nStatus: queued\n\Z"),
                    "json": re.compile(r"\A" + re.escape(SPARSE_RECEIPT_HEAD) + LOCAL_ID +
                                       r'","source_links":\[\],"status":"queued"\}\n\Z'),
                    "ndjson": re.compile(r"\A" + re.escape(SPARSE_RECEIPT_HEAD) + LOCAL_ID +
                                         r'","source_links":\[\],"status":"queued","type":"capture\.text"\}\n\Z'),
                },
            },
            {
                "name": "a reply that is no object stays as it came",
                "argv": ["capture", "text", "x"],
                "script": [reply_rule("/api/cli/capture/text", [1])],
                "requests": [send("POST", "/api/cli/capture/text", {"text": "x", "velt_id": "velt-1"})],
                "label": "capture.text",
                "reply": [1],
                "human": "Capture queued.\n",
            },
            {
                "name": "fallback answers 404",
                "argv": ["capture", "text", "x"],
                "script": [reply_rule("/api/cli/capture/text", {}, status=405),
                           reply_rule("/v1/capture/text", {"detail": "gone"}, status=404)],
                "requests": [send("POST", "/api/cli/capture/text", {"text": "x", "velt_id": "velt-1"}),
                             send("POST", "/v1/capture/text", {"text": "x", "velt_id": "velt-1"})],
                "error": ("gone", 5, 404, {"detail": "gone"}),
            },
            {
                "name": "other errors try no fallback",
                "argv": ["capture", "text", "x"],
                "script": [reply_rule("/api/cli/capture/text", {"error": {"message": "full"}}, status=503)],
                "requests": [send("POST", "/api/cli/capture/text", {"text": "x", "velt_id": "velt-1"})],
                "error": ("full", 1, 503, {"error": {"message": "full"}}),
            },
            {
                "name": "blank text is refused after the context",
                "argv": ["capture", "text", "  ", "\u3000"],
                "error": (EMPTY_TEXT, 2, None, None),
            },
            {
                "name": "no text and no token: the token error comes first",
                "argv": ["capture", "text"],
                "env": {"TORV_TOKEN": None},
                "error": (NOT_AUTHENTICATED, 4, 401, None),
            },
            {
                "name": "no velt id",
                "argv": ["capture", "text"],
                "env": {"TORV_VELT_ID": None},
                "error": (MISSING_VELT, 2, None, None),
            },
        ])


PNG = b"\x89PNG\r\n\x1a\n\x00\x00rest"
ODD_NAME = 'a"b\\\u00e9.txt'
ODD_QUOTED = 'a\\"b\\\\\u00e9.txt'
ODD_ENCODED = "a%22b%5C%C3%A9.txt"

NOTES_RECEIPT = {
    "details": {"capture_type": "file", "content_type": "text/markdown", "filename": "NOTES.MD",
                "tags": ["urgent", "work"], "velt_id": "velt-1"},
    "file_id": "f1",
    "file_ids": ["f1"],
    "job_id": "j1",
    "links": {"job": "/v1/jobs/j1"},
    "message": "File capture queued.",
    "operation_id": "j1",
    "source_links": [],
    "status": "queued",
    "tags": ["urgent", "work"],
}

ODD_RECEIPT = {
    "capture_id": "c2",
    "details": {"capture_type": "file", "content_type": "text/x-custom", "filename": ODD_NAME, "velt_id": "velt-1"},
    "file_id": "sf1",
    "file_ids": ["sf1"],
    "links": {"capture": "/v1/captures/c2"},
    "message": "File capture queued.",
    "operation_id": "c2",
    "source_file_id": "sf1",
    "source_links": [],
    "status": "queued",
}


class CaptureFileTest(CaseTest):
    def test_capture_file(self):
        odd_parts = [text_part("instructions", "Summarise"),
                     file_part("file", ODD_NAME, ODD_QUOTED, ODD_ENCODED, "text/x-custom", b"\x00\x01binary")]
        self.run_cases([
            {
                "name": "a file under HOME with tags and no instructions",
                "argv": ["capture", "file", "~/docs/NOTES.MD", "--tag", "urgent,work", "--instructions", "  "],
                "files": {"docs/NOTES.MD": "# Caf\u00e9\n".encode()},
                "script": [reply_rule("/api/cli/capture/file", {"job_id": "j1", "file_id": "f1", "status": "queued"})],
                "requests": [multipart("/api/cli/capture/file", [
                    text_part("tags", '["urgent","work"]'),
                    file_part("file", "NOTES.MD", "NOTES.MD", "NOTES.MD", "text/markdown", "# Caf\u00e9\n".encode())])],
                "label": "capture.file",
                "reply": NOTES_RECEIPT,
                "human": "Capture queued.\nOperation ID: j1\nStatus: queued\nJob ID: j1\nFile ID(s): f1\n"
                         "File: NOTES.MD (text/markdown)\nTags: urgent, work\n",
            },
            {
                "name": "override type, odd file name, fallback with a new boundary",
                "argv": ["capture", "file", "{HOME}/" + ODD_NAME, "--mime-type", "  text/x-custom  ",
                         "--instructions", " Summarise "],
                "files": {ODD_NAME: b"\x00\x01binary"},
                "script": [reply_rule("/api/cli/capture/file", {}, status=405),
                           reply_rule("/v1/capture/file", {"capture_id": "c2", "source_file_id": "sf1"})],
                "requests": [multipart("/api/cli/capture/file", odd_parts), multipart("/v1/capture/file", odd_parts)],
                "label": "capture.file",
                "reply": ODD_RECEIPT,
                "human": "Capture queued.\nOperation ID: c2\nStatus: queued\nCapture ID: c2\nFile ID(s): sf1\n"
                         f"File: {ODD_NAME} (text/x-custom)\n",
            },
            {
                "name": "the content decides over the extension",
                "argv": ["capture", "file", "~/x.txt"],
                "files": {"x.txt": PNG},
                "script": [reply_rule("/api/cli/capture/file", {"job_id": "j2", "status": "processing"})],
                "requests": [multipart("/api/cli/capture/file",
                                       [file_part("file", "x.txt", "x.txt", "x.txt", "image/png", PNG)])],
                "modes": ["human"],
                "human": "Capture queued.\nOperation ID: j2\nStatus: processing\nJob ID: j2\n"
                         "File: x.txt (image/png)\n",
            },
            {
                "name": "fallback answers 404",
                "argv": ["capture", "file", "~/a.txt"],
                "files": {"a.txt": b"hi"},
                "script": [reply_rule("/api/cli/capture/file", {}, status=404),
                           reply_rule("/v1/capture/file", {"detail": "gone"}, status=404)],
                "requests": [multipart("/api/cli/capture/file",
                                       [file_part("file", "a.txt", "a.txt", "a.txt", "text/plain", b"hi")]),
                             multipart("/v1/capture/file",
                                       [file_part("file", "a.txt", "a.txt", "a.txt", "text/plain", b"hi")])],
                "error": ("gone", 5, 404, {"detail": "gone"}),
            },
            {
                "name": "missing file, shown expanded",
                "argv": ["capture", "file", "~/missing.md"],
                "error": ("File not found: {HOME}/missing.md", 2, None, None),
            },
            {
                "name": "a directory",
                "argv": ["capture", "file", "~/dir"],
                "files": {"dir/inner": b""},
                "error": ("Not a file: {HOME}/dir", 2, None, None),
            },
            {
                "name": "a 70 MiB file is sent whole",
                "argv": ["capture", "file", "~/huge.bin"],
                "files": {"huge.bin": BIG_FILE},
                "script": [reply_rule("/api/cli/capture/file", {"job_id": "j3"})],
                "requests": [multipart("/api/cli/capture/file", [
                    file_part("file", "huge.bin", "huge.bin", "huge.bin", "application/octet-stream", BIG_FILE)])],
                "modes": ["human"],
                "human": "Capture queued.\nOperation ID: j3\nStatus: queued\nJob ID: j3\n"
                         "File: huge.bin (application/octet-stream)\n",
            },
            {
                "name": "a --mime-type holding a line end, refused before anything is read",
                "argv": ["capture", "file", "~/missing.md", "--mime-type", "text/plain\r\nX-Injected: 1"],
                "env": {"TORV_TOKEN": None},
                "config_text": "{not json",
                "error": (BAD_MIME_TYPE, 2, None, None),
            },
            {
                "name": "a --mime-type holding another control character",
                "argv": ["capture", "file", "~/a.txt", "--mime-type", "text/plain\x1b"],
                "files": {"a.txt": b"hi"},
                "modes": ["human"],
                "error": (BAD_MIME_TYPE, 2, None, None),
            },
            {
                "name": "no token: the token error before the file check",
                "argv": ["capture", "file", "~/missing.md"],
                "env": {"TORV_TOKEN": None},
                "error": (NOT_AUTHENTICATED, 4, 401, None),
            },
            {
                "name": "no velt id",
                "argv": ["capture", "file", "~/missing.md"],
                "env": {"TORV_VELT_ID": ""},
                "error": (MISSING_VELT, 2, None, None),
            },
        ])


if __name__ == "__main__":
    unittest.main()
