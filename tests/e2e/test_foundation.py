"""Process entry: version output, agent mode, output modes of parse errors.

The wording of the parser's own help and error texts is the parser's; these
tests check streams, exit statuses and the shape of the machine error object.
"""

import json
import os
import re
import subprocess
import tempfile
import unittest

from harness import HANG_GUARD, TORV_BIN, VERSION, run_torv

VERSION_HUMAN = f"torv {VERSION}\n".encode()
VERSION_JSON = f'{{"binary":"torv","package":"torvkit","version":"{VERSION}"}}\n'.encode()
VERSION_NDJSON = f'{{"type":"version","binary":"torv","package":"torvkit","version":"{VERSION}"}}\n'.encode()
ROOT_ABOUT = "Torvane command line interface"
TASKS_ABOUT = "Manage executive assistant tasks."
ANSI = re.compile(r"\x1b\[[^A-Za-z]*[A-Za-z]?")


class Case(unittest.TestCase):
    def assert_error_object(self, run, mode):
        """One machine error object of a parse error on stdout, nothing on stderr, status 2."""
        self.assertEqual(run.status, 2, run)
        self.assertEqual(run.stderr, b"", run)
        text = run.stdout.decode("utf-8")  # strict: the object must be valid UTF-8
        self.assertTrue(text.endswith("\n"), run)
        self.assertEqual(text.count("\n"), 1, run)
        pairs = json.loads(text, object_pairs_hook=list)
        keys = [key for key, _ in pairs]
        if mode == "ndjson":
            self.assertEqual(keys, ["type", "error", "status", "details"])
            self.assertEqual(pairs[0][1], "error")
        else:
            self.assertEqual(keys, ["error", "status", "details"])
        error = dict(pairs)
        self.assertIsNone(error["status"])
        self.assertIsNone(error["details"])
        self.assertIsInstance(error["error"], str)
        self.assertTrue(error["error"], "empty parse error message")
        self.assertNotIn("\x1b", error["error"])
        self.assertEqual(error["error"], error["error"].strip())
        return error["error"]

    def assert_human_error(self, run):
        """A parse error in human mode: the parser's text on stderr only, status 2."""
        self.assertEqual(run.status, 2, run)
        self.assertEqual(run.stdout, b"", run)
        self.assertTrue(run.stderr.strip(), run)


def words(text: str) -> list[str]:
    """The words of a help text: its line wrapping may follow the terminal width."""
    return ANSI.sub("", text).split()


class VersionTest(Case):
    def test_version_by_output_mode(self):
        cases = [
            (["version"], True, VERSION_HUMAN),
            (["version"], False, VERSION_JSON),  # piped: agent mode
            (["--output", "human", "version"], False, VERSION_HUMAN),
            (["--output=json", "version"], True, VERSION_JSON),
            (["--json", "version"], True, VERSION_JSON),
            (["version", "--json"], True, VERSION_JSON),
            (["--output=ndjson", "version"], False, VERSION_NDJSON),
            (["version", "--output", "ndjson"], True, VERSION_NDJSON),
            (["--no-color", "--quiet", "--verbose", "version"], True, VERSION_HUMAN),
            (["--no-color", "--quiet", "--verbose", "version"], False, VERSION_JSON),
            (["version", "--no-color", "--quiet", "--verbose", "--output", "ndjson"], False, VERSION_NDJSON),
        ]
        for args, tty, expected in cases:
            with self.subTest(args=args, tty=tty):
                run = run_torv(args, tty=tty)
                self.assertEqual((run.stdout, run.stderr, run.status), (expected, b"", 0))

    def test_version_reads_no_configuration_and_sends_nothing(self):
        env = {"TORV_API_URL": "http://127.0.0.1:1", "TORV_TOKEN": None, "TORV_VELT_ID": None}
        for config_text in ["{not json", '{"profiles": 7}']:
            with self.subTest(config_text=config_text):
                run = run_torv(["version"], env=env, config_text=config_text)
                self.assertEqual((run.stdout, run.stderr, run.status), (VERSION_JSON, b"", 0))
        run = run_torv(["version"], env={"TORV_CONFIG": "/nonexistent/dir/config.json"})
        self.assertEqual((run.stdout, run.status), (VERSION_JSON, 0))


class AgentModeTest(Case):
    def test_agent_mode_variable(self):
        cases = [
            (None, True, VERSION_HUMAN),
            (" Yes ", True, VERSION_JSON),
            ("TRUE", True, VERSION_JSON),
            ("on", True, VERSION_JSON),
            ("1", True, VERSION_JSON),
            ("\u2003yes\t", True, VERSION_JSON),  # Unicode white space is trimmed too
            ("0", True, VERSION_HUMAN),
            ("off", True, VERSION_HUMAN),
            ("", True, VERSION_HUMAN),
            ("yes please", True, VERSION_HUMAN),
            (b"\xff", True, VERSION_HUMAN),  # not valid Unicode
            ("0", False, VERSION_JSON),  # cannot switch agent mode off while piped
            ("false", False, VERSION_JSON),
        ]
        for value, tty, expected in cases:
            with self.subTest(value=value, tty=tty):
                run = run_torv(["version"], env={"TORV_AGENT_MODE": value}, tty=tty)
                self.assertEqual((run.stdout, run.stderr, run.status), (expected, b"", 0))


class HelpAndVersionFlagsTest(Case):
    def test_help_is_never_an_error_object(self):
        for args, tty in [(["--json", "--help"], False), (["--output=ndjson", "--help"], True),
                          (["--help"], False), (["-h"], True)]:
            with self.subTest(args=args, tty=tty):
                run = run_torv(args, tty=tty)
                self.assertEqual((run.status, run.stderr), (0, b""), run)
                self.assertIn(ROOT_ABOUT, run.out)
                self.assertFalse(run.out.lstrip().startswith("{"), run)

    def test_help_shows_no_password_of_an_environment_url(self):
        # (TORV_API_URL, what help shows for it)
        urls = [("http://u:s3cr3tPW@h.example", "http://u:***@h.example"),
                ("http://user:pa/S3cr3t@host.example/", "http://user:***@host.example/"),
                ("http://u:65536/pw@h.example", "http://u:***@h.example"),  # no port: a password
                ("http://u:65535/pw@h.example", "http://u:65535/pw@h.example"),  # host u, the largest port
                ("http://h.example:8080/api", "http://h.example:8080/api")]
        for url, shown in urls:
            for args in (["--help"], ["-h"], ["tasks", "list", "--help"], ["help", "tasks", "list"]):
                with self.subTest(url=url, args=args):
                    run = run_torv(args, env={"TORV_API_URL": url}, tty=True)
                    self.assertEqual((run.status, run.stderr), (0, b""), run)
                    self.assertIn(f"[env: TORV_API_URL={shown}]", " ".join(words(run.out)))
                    for secret in ("s3cr3tPW", "pa/S3cr3t", "65536/pw"):
                        self.assertNotIn(secret.encode(), run.stdout)

    def test_version_flag(self):
        for args, tty in [(["-V"], False), (["--version"], False), (["-V"], True), (["--json", "--version"], False)]:
            with self.subTest(args=args, tty=tty):
                run = run_torv(args, tty=tty)
                self.assertEqual((run.status, run.stderr), (0, b""), run)
                self.assertIn(VERSION, run.out)
                self.assertFalse(run.out.lstrip().startswith("{"), run)

    def test_version_flag_on_a_subcommand(self):
        for args in (["tasks", "--version"], ["tasks", "-V"], ["--output", "ndjson", "tasks", "--version"]):
            with self.subTest(args=args):
                run = run_torv(args)
                self.assertEqual((run.status, run.stderr), (0, b""), run)
                self.assertIn(VERSION, run.out)


class MissingCommandTest(Case):
    def test_torv_alone_shows_help_as_a_parse_error(self):
        human = run_torv([], tty=True)
        self.assert_human_error(human)
        self.assertIn(ROOT_ABOUT, human.err)
        message = self.assert_error_object(run_torv([]), "json")
        self.assertEqual(words(message), words(human.err))

    def test_no_command_with_options(self):
        self.assert_error_object(run_torv(["--json"]), "json")
        self.assert_error_object(run_torv(["--output", "ndjson"], tty=True), "ndjson")
        self.assert_human_error(run_torv(["--output", "human"]))

    def test_group_alone_shows_its_help_as_a_parse_error(self):
        self.assert_human_error(run_torv(["tasks"], tty=True))
        human = run_torv(["--output", "human", "tasks"])
        self.assert_human_error(human)
        self.assertIn(TASKS_ABOUT, human.err)
        message = self.assert_error_object(run_torv(["tasks"]), "json")
        self.assertEqual(words(message), words(human.err))
        self.assert_error_object(run_torv(["--output=ndjson", "tasks"]), "ndjson")


class ParseErrorModeTest(Case):
    """The mode of a parse error comes from the raw arguments, else agent mode."""

    def check(self, cases):
        for args, tty, mode in cases:
            with self.subTest(args=args, tty=tty):
                run = run_torv(args, tty=tty)
                if mode == "human":
                    self.assert_human_error(run)
                else:
                    self.assert_error_object(run, mode)

    def test_before_a_command(self):
        self.check([
            (["--", "--output=ndjson", "archive"], False, "ndjson"),  # "--" changes nothing
            (["--", "--output=ndjson", "archive"], True, "ndjson"),
            (["--output", "ndjson", "--json", "version"], False, "ndjson"),  # conflict: the first decides
            (["--json", "--output", "human", "version"], True, "json"),
            (["--output", "JSON", "version"], False, "json"),  # refused; decides nothing, agent mode
            (["--output", "JSON", "version"], True, "human"),
            (["--output=JSON", "version"], True, "human"),
            (["--output=", "--output", "ndjson", "version"], True, "ndjson"),
            (["--output", "JSON", "--output=ndjson", "version"], True, "ndjson"),
            (["--output", "xml", "version"], False, "json"),
            (["no-such-command"], True, "human"),
        ])

    def test_around_a_command(self):
        self.check([
            (["--output=ndjson", "tasks", "archive"], False, "ndjson"),
            (["--output=ndjson", "tasks", "archive"], True, "ndjson"),
            (["--json", "tasks", "archive"], True, "json"),
            (["--output", "xml", "--json", "tasks", "archive"], True, "json"),  # "xml" is consumed
            (["--output", "--json", "tasks", "archive"], False, "json"),  # "--json" is consumed
            (["--output", "--json", "tasks", "archive"], True, "human"),
            (["--output", "human", "tasks", "archive"], False, "human"),
            (["--output", "ndjson", "--json", "tasks", "list"], False, "ndjson"),
            (["--json", "--output", "ndjson", "tasks", "list"], False, "json"),
            (["tasks", "list", "--json", "--output", "human"], True, "json"),
            (["tasks", "list", "--output", "human", "--json"], False, "human"),
        ])

    def test_escape_sequences_never_reach_the_error_object(self):
        for env in ({"CLICOLOR_FORCE": "1"}, {"FORCE_COLOR": "1", "TERM": "xterm-256color"}):
            with self.subTest(env=env):
                self.assert_error_object(run_torv(["--output=ndjson", "tasks", "archive"], env=env, tty=True),
                                         "ndjson")
                self.assert_error_object(run_torv(["--json", "tasks"], env=env, tty=True), "json")


class InvalidUtf8ArgumentTest(Case):
    def test_positional_that_is_not_utf8(self):
        self.assert_error_object(run_torv(["tasks", "get", b"\xff"]), "json")
        self.assert_error_object(run_torv(["--output=ndjson", "tasks", "get", b"caf\xe9"]), "ndjson")
        self.assert_human_error(run_torv(["tasks", "get", b"\xff"], tty=True))

    def test_option_value_or_command_that_is_not_utf8(self):
        self.assert_error_object(run_torv(["--output", b"\xff", "version"]), "json")
        self.assert_error_object(run_torv([b"\xff\xfe", "--output=ndjson"]), "ndjson")
        self.assert_error_object(run_torv(["--json", "--profile", b"\x80", "version"]), "json")
        self.assert_human_error(run_torv([b"--output=\xff", "version"], tty=True))


class ArgumentControlsTest(Case):
    """Control characters of the arguments that a parse error quotes: shown as
    escapes in human mode, the parser's own colours kept; in the machine error
    object they are the message's own characters, escaped as JSON. One row a
    place where the parser quotes argument text."""

    TITLE = "\x1b]0;x\x07"  # OSC: retitles the window, ended by BEL
    # (arguments, the quoted text as shown in human mode)
    CASES = [
        (["tasks", "list", "--bogus" + TITLE], "'--bogus\\u001b]0;x\\u0007'"),  # an unknown long option
        (["tasks", "list", "-x" + TITLE], "'-x\\u001b]0;x\\u0007'"),  # an unknown short option
        (["tasks", "list", "--limit", "\x1b[2J1"], "'\\u001b[2J1'"),  # a value that does not convert
        (["topics", "query", "-t", "x", "--match", TITLE], "'\\u001b]0;x\\u0007'"),  # a refused choice
        (["tasks", "list", "--json=" + TITLE], "'\\u001b]0;x\\u0007'"),  # a value joined to a flag
        (["tasks", "lst\x1b[1m"], "'lst\\u001b[1m'"),  # an unknown subcommand
        (["help", "tasks", "lst" + TITLE], "'lst\\u001b]0;x\\u0007'"),  # an unknown subcommand to help
        (["tasks", "list", "extra" + TITLE], "'extra\\u001b]0;x\\u0007'"),  # a word no positional takes
        # The tips repeat the word: both copies are escaped.
        (["tasks", "get", "-x" + TITLE], "use '-- -x\\u001b]0;x\\u0007'"),
        (["tasks", "list", "--status", "--x\x07"], "use '--status=--x\\u0007'"),
    ]

    def test_human_mode_shows_them_as_escapes(self):
        for args, shown in self.CASES:
            for env in ({}, {"CLICOLOR_FORCE": "1"}):
                with self.subTest(args=args, env=env):
                    run = run_torv(["--output", "human", *args], env=env)  # stderr is a pipe
                    self.assert_human_error(run)
                    text = run.stderr.decode("utf-8")
                    self.assertIn(shown, text)
                    self.assertNotIn("\x07", text)
                    self.assertEqual(ANSI.sub("", text).count("\x1b"), 0, text)
                    if env:  # the parser's own styling is no escape
                        self.assertIn("\x1b[1m\x1b[31merror:\x1b[0m", text)
                    else:
                        self.assertNotIn("\x1b", text)

    def test_error_object_keeps_them_as_json_escapes(self):
        for args, shown in self.CASES:
            # The error object's message loses the terminal sequences (ESC [ … letter),
            # the quoted arguments' too; every other control stays, escaped as JSON.
            given = re.sub(r"\x1b\[[^A-Za-z]*(?:[A-Za-z]|$)", "",
                           shown.replace("\\u001b", "\x1b").replace("\\u0007", "\x07"))
            with self.subTest(args=args):
                run = run_torv(["--output", "json", *args])
                self.assertEqual(run.status, 2, run)
                self.assertEqual(run.stderr, b"", run)
                self.assertNotIn(b"\x1b", run.stdout)
                self.assertNotIn(b"\x07", run.stdout)
                message = json.loads(run.stdout)["error"]
                self.assertTrue(message.startswith("error: "), run)
                self.assertIn(given, message)


class FullDeviceTest(unittest.TestCase):
    def test_help_and_parse_errors_that_cannot_be_written_fail(self):
        # (argv, the stream that is the full device, exit status)
        cases = [
            (["--help"], "stdout", 1),
            (["tasks", "--help"], "stdout", 1),
            (["help", "tasks", "list"], "stdout", 1),
            (["--version"], "stdout", 1),
            (["version"], "stdout", 1),  # a command's output: the rule help now follows
            (["--output", "human", "--bogus"], "stderr", 2),  # a parse error keeps its own status
            (["--output", "json", "--bogus"], "stdout", 2),
        ]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": tempfile.mkdtemp(), "LANG": "C.UTF-8"}
        for argv, stream, status in cases:
            with self.subTest(argv=argv, stream=stream), open("/dev/full", "wb") as full:
                streams = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, stream: full}
                done = subprocess.run([TORV_BIN, *argv], env=env, stdin=subprocess.DEVNULL, timeout=HANG_GUARD,
                                      **streams)
                self.assertEqual(done.returncode, status)


if __name__ == "__main__":
    unittest.main()
