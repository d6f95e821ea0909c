"""Error texts made from outside bytes, end to end: libcurl's texts, paths and
the proxy strings they quote. In both modes the message survives (an error
object on stdout in json mode), holds no byte that is not valid UTF-8 and no
raw control character, and no spelling of a password reaches either stream.
"""

import json
import os
import tempfile
import unittest

from harness import run_torv

MODES = ("human", "json")
BASE_ENV = {"TORV_TOKEN": "tok", "TORV_VELT_ID": "v"}
CLOSED = "127.0.0.1:9"  # nothing listens on the discard port


def message_of(test, run, mode):
    """The error message of a failed run, after the checks every error text passes."""
    if mode == "human":
        test.assertEqual(run.stdout, b"", run)
        text = run.stderr.decode("utf-8")  # strict: never a raw invalid byte
        test.assertNotIn("\x1b", text)
        test.assertNotIn("\x9b", text)
        return text.rstrip("\n")
    test.assertEqual(run.stderr, b"", run)
    error = json.loads(run.stdout.decode("utf-8"))
    test.assertEqual(list(error), ["error", "status", "details"])
    return error["error"]


class OutsideBytesTest(unittest.TestCase):
    def test_error_texts_keep_their_message_as_valid_utf8(self):
        home = tempfile.mkdtemp(prefix="torv-errors-")
        os.makedirs(home.encode() + b"/conf\xff")
        # (name, argv, extra environment, exit status, message in json mode, message in human mode)
        cases = [
            ("a proxy string with a CSI byte and ESC", ["--api-url", f"http://{CLOSED}", "tasks", "list"],
             {"HTTP_PROXY": b"http://h\x9b2J\x1b[2J:bad"}, 1,
             "HTTP request failed: Unsupported proxy syntax in 'http://h\ufffd2J\x1b[2J:bad'",
             "HTTP request failed: Unsupported proxy syntax in 'http://h\ufffd2J\\u001b[2J:bad'"),
            ("a config path that is not UTF-8", ["tasks", "list"], {"TORV_CONFIG": home.encode() + b"/conf\xff"}, 2,
             f"Failed to read Torvane config at {home}/conf\ufffd: Is a directory", None),
            ("an input path that is not UTF-8", ["calendar", "events", "upsert", "--file", b"/nonexistent/\xfe.json"],
             {}, 2, "Failed to read /nonexistent/\ufffd.json: No such file or directory", None),
        ]
        for name, argv, env, status, json_message, human_message in cases:
            for mode in MODES:
                with self.subTest(name, mode=mode):
                    run = run_torv(["--output", mode, *argv], env={**BASE_ENV, **env}, home=home)
                    self.assertEqual(run.status, status, run)
                    expected = human_message if mode == "human" and human_message else json_message
                    self.assertEqual(message_of(self, run, mode), expected)


class PasswordSpellingTest(unittest.TestCase):
    # (name, proxy string, the spellings that must not appear, the message)
    PROXIES = [
        ("no scheme", "user:pxA9-qz7K@127.0.0.1:badport", ["pxA9-qz7K"],
         "HTTP request failed: Unsupported proxy syntax in '127.0.0.1:badport'"),
        ("a line break in the password", f"http://user:pxA9\nqz7K@{CLOSED}", ["pxA9", "qz7K"], None),
        ("a percent-encoded password", "http://user:pxA9%2Dqz7K%21@127.0.0.1:badport",
         ["pxA9%2Dqz7K%21", "pxA9-qz7K!", "pxA9"], "HTTP request failed: Unsupported proxy syntax in "
                                                   "'http://127.0.0.1:badport'"),
        ("a scheme and no port", "http://user:pxA9-qz7K@127.0.0.1:", ["pxA9-qz7K"], None),
    ]

    def test_no_spelling_of_a_proxy_password_is_printed(self):
        for name, proxy, secrets, message in self.PROXIES:
            for scheme in ("http", "https"):
                for mode in MODES:
                    with self.subTest(name, scheme=scheme, mode=mode):
                        env = {**BASE_ENV, "HTTP_PROXY": proxy, "HTTPS_PROXY": proxy}
                        run = run_torv(["--output", mode, "--api-url", f"{scheme}://{CLOSED}", "tasks", "list"],
                                       env=env)
                        self.assertEqual(run.status, 1, run)
                        shown = message_of(self, run, mode)
                        for secret in secrets:
                            self.assertNotIn(secret.encode(), run.stdout + run.stderr)
                        if message:
                            self.assertEqual(shown, message)
                        else:
                            self.assertRegex(shown, r"^HTTP request failed: \S")

    def test_no_password_of_the_api_url_is_printed(self):
        for url in (f"http://user:apA9-qz7K@{CLOSED}", "https://user:apA9-qz7K@127.0.0.1:99999"):
            for mode in MODES:
                with self.subTest(url=url, mode=mode):
                    run = run_torv(["--output", mode, "--api-url", url, "tasks", "list"], env=BASE_ENV)
                    self.assertEqual(run.status, 1, run)
                    self.assertRegex(message_of(self, run, mode), r"^HTTP request failed: \S")
                    self.assertNotIn(b"apA9", run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
