"""A NUL byte in a local JSON document, end to end: the bulk-review document
(--input and --stdin), the calendar upsert file and the config file. Each is
exactly one JSON value with nothing after it, so text after a NUL is text
after the value: the document's own invalid-JSON error, exit status 2, and
nothing sent. A NUL inside a string stays the reader's control-character
error.
"""

import unittest

from cases import CaseTest

TAIL = "syntax error while parsing value - invalid literal; expected end of input"
SECOND_OPERATION = b'[{"id": "A1", "action": "confirm"}]\x00[{"id": "A2", "action": "deny"}]'


def bulk(name, argv, message, **extra):
    return {"name": name, "argv": ["task-assertions", "bulk-review", *argv],
            "error": ("Invalid JSON for bulk review: " + message, 2), **extra}


def upsert(name, document, message):
    return {"name": name, "argv": ["calendar", "events", "upsert", "--file", "~/in/events.json"],
            "files": {"in/events.json": document},
            "error": ("Invalid JSON in {HOME}/in/events.json: " + message, 2)}


def config(name, text, message):
    return {"name": name, "argv": ["tasks", "list"], "config_text": text,
            "error": ("Invalid Torvane config at {HOME}/.config/torvane/config.json: " + message, 2)}


CASES = [
    bulk("bulk-review file whose second operation follows a NUL", ["--input", "~/review.json"],
         "parse error at line 1, column 36: " + TAIL, files={"review.json": SECOND_OPERATION}),
    bulk("bulk-review stdin whose second operation follows a NUL", ["--stdin"],
         "parse error at line 1, column 36: " + TAIL, stdin=SECOND_OPERATION),
    bulk("bulk-review stdin with a NUL at the start of a later line", ["--stdin"],
         "parse error at line 2, column 1: " + TAIL, stdin=b"[]\n\x00{}"),
    bulk("bulk-review stdin with a NUL after a string holding an escaped quote", ["--stdin"],
         "parse error at line 1, column 9: " + TAIL, stdin=b'["a\\"b"]\x00[]'),
    bulk("bulk-review stdin with a NUL inside a string", ["--stdin"],
         "parse error at line 1, column 4: syntax error while parsing value - invalid string: control character "
         "U+0000 (NUL) must be escaped to \\u0000", stdin=b'["a\x00b"]'),
    upsert("upsert file whose second event follows a NUL", b'[{"id": "e1"}]\x00[{"id": "e2"}]',
           "parse error at line 1, column 15: " + TAIL),
    upsert("upsert file with a NUL inside its array", b'[{"id": "e1"}\x00, {"id": "e2"}]',
           "parse error at line 1, column 14: syntax error while parsing array - invalid literal; expected ']'"),
    config("config with a second object after a NUL", b'{"profiles": {}}\x00{"version": 2}',
           "parse error at line 1, column 17: " + TAIL),
    config("config with a NUL inside its object", b'{"version": 1\x00}',
           "parse error at line 1, column 14: syntax error while parsing object - invalid literal; expected '}'"),
]


class DocumentNulBytesTest(CaseTest):
    def test_text_after_a_nul_is_text_after_the_value(self):
        self.run_cases(CASES)


if __name__ == "__main__":
    unittest.main()
