"""Error texts made from outside bytes, end to end: libcurl's texts, paths and
the proxy strings they quote. In both modes the message survives (an error
object on stdout in json mode), holds no byte that is not valid UTF-8 and no
raw control character, and no spelling of a password reaches either stream.
"""

import base64
import json
import os
import re
import shutil
import tempfile
import unittest

from harness import FakeService, run_torv

MODES = ("human", "json")
BASE_ENV = {"TORV_TOKEN": "tok", "TORV_VELT_ID": "v"}
CLOSED = "127.0.0.1:9"  # nothing listens on the discard port
LONG_PASSWORD = "Lp7-" + "x9Q" * 99  # past libcurl's 255-byte error texts
CONNECT_FAILED = r"^HTTP request failed: Failed to connect to 127\.0\.0\.1 port {} after \d+ ms: Couldn't connect to server$"


def assert_no_piece(test, output, secret):
    """No three bytes in a row of `secret` appear in `output`."""
    for i in range(len(secret) - 2):
        test.assertNotIn(secret[i:i + 3].encode(), output, secret)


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

    # (name, proxy string or None, api URL, the password's spellings, the message: exact, or a pattern)
    REDACTIONS = [
        ("a 300-byte proxy password with a scheme", f"http://user:{LONG_PASSWORD}@proxy.example:99999",
         f"http://{CLOSED}", [LONG_PASSWORD],
         "HTTP request failed: Unsupported proxy syntax in 'http://proxy.example:99999'"),
        ("a 300-byte proxy password without a scheme", f"user:{LONG_PASSWORD}@proxy.example:99999",
         f"http://{CLOSED}", [LONG_PASSWORD],
         "HTTP request failed: Unsupported proxy syntax in 'proxy.example:99999'"),
        ("a one-byte proxy password", "http://u:1@127.0.0.1:1", f"http://{CLOSED}", [],
         re.compile(CONNECT_FAILED.format(1))),
        ("a one-byte api URL password", None, f"http://u:o@{CLOSED}/", [], re.compile(CONNECT_FAILED.format(9))),
        ("a proxy password holding / ? #", f"http://user:pa/S3?c#r3t@{CLOSED}", f"http://{CLOSED}",
         ["pa/S3?c#r3t"], f"HTTP request failed: Unsupported proxy syntax in 'http://{CLOSED}'"),
        ("an api URL password holding /", None, f"http://user:pa/S3cr3t@{CLOSED}/", ["pa/S3cr3t"],
         "HTTP request failed: URL using bad/illegal format or missing URL"),
        ("a percent-encoded proxy password", f"http://user:pxA9%2Dqz7K@{CLOSED}", f"http://{CLOSED}",
         ["pxA9%2Dqz7K", "pxA9-qz7K"], re.compile(CONNECT_FAILED.format(9))),
        ("a percent-encoded api URL password", None, f"http://user:pxA9%2Dqz7K@{CLOSED}/",
         ["pxA9%2Dqz7K", "pxA9-qz7K"], re.compile(CONNECT_FAILED.format(9))),
        ("a 300-byte api URL password", None, f"http://user:{LONG_PASSWORD}@{CLOSED}/", [LONG_PASSWORD],
         re.compile(CONNECT_FAILED.format(9))),
        # Many "@": the masking's cost grows with the text, not with the pairs
        # of "@" (which would hang these runs).
        ("5000 @ in the api URL query", None, f"http://user:apA9-qz7K@{CLOSED}/?" + "x:y@" * 5000, ["apA9-qz7K"],
         re.compile(CONNECT_FAILED.format(9))),
        ("2000 @ in the api URL user part", None, "http://" + "u@" * 2000 + f"x:apA9-qz7K@{CLOSED}/", ["apA9-qz7K"],
         "HTTP request failed: URL using bad/illegal format or missing URL"),
        ("2000 @ in the proxy string", "http://" + "u@" * 2000 + f"x:pxA9-qz7K@{CLOSED}", f"http://{CLOSED}",
         ["pxA9-qz7K"], f"HTTP request failed: Unsupported proxy syntax in 'http://{CLOSED}'"),
    ]

    def test_no_piece_of_a_password_is_printed_and_the_rest_stays(self):
        for name, proxy, api_url, secrets, message in self.REDACTIONS:
            for mode in MODES:
                with self.subTest(name, mode=mode):
                    env = {**BASE_ENV, **({"HTTP_PROXY": proxy} if proxy else {})}
                    run = run_torv(["--output", mode, "--api-url", api_url, "tasks", "list"], env=env)
                    self.assertEqual(run.status, 1, run)
                    shown = message_of(self, run, mode)
                    if isinstance(message, str):
                        self.assertEqual(shown, message)
                    else:
                        self.assertRegex(shown, message)
                    for secret in secrets:
                        assert_no_piece(self, run.stdout + run.stderr, secret)

    def test_auth_shows_no_password_of_the_api_url(self):
        # (api URL, what auth shows for it, a secret no three bytes of which are shown, or None).
        # 65536 is no port, so "65536/pw" is a password; its digits may turn up in the operation id.
        cases = [("http://user:pa/S3cr3t@host.example/", "http://user:***@host.example/", "pa/S3cr3t"),
                 ("http://u:65536/pw@h.example", "http://u:***@h.example", "6/pw"),
                 ("http://u:65535/pw@h.example", "http://u:65535/pw@h.example", None)]  # host u, the largest port
        for url, shown, secret in cases:
            with self.subTest(url=url):
                home = tempfile.mkdtemp(prefix="torv-auth-")
                env = {"TORV_API_URL": url}
                login = run_torv(["--output", "json", "auth", "login", "--access-token", "tok"], env=env, home=home)
                self.assertEqual(login.status, 0, login)
                self.assertEqual(json.loads(login.stdout)["api_url"], shown)
                status = run_torv(["--output", "json", "auth", "status"], env=env, home=home)
                self.assertEqual(json.loads(status.stdout)["api_url"], shown)
                human = run_torv(["--output", "human", "auth", "status"], env=env, home=home)
                self.assertEqual(human.stdout, f"Authenticated for {shown}\n".encode())
                for run in (login, status, human):
                    if secret:
                        assert_no_piece(self, run.stdout + run.stderr, secret)


def mapped_library(name):
    """The path of a shared library this process has mapped."""
    with open("/proc/self/maps", encoding="utf-8") as maps:
        for line in maps:
            if line.rstrip().endswith("/" + name):
                return line.split()[-1]
    raise unittest.SkipTest(f"{name} is not mapped")


class HttpStackTest(unittest.TestCase):
    """A libcurl that cannot be loaded, or one that lacks its functions, fails
    the command with the reason, before anything is sent."""

    def test_an_unusable_libcurl_is_reported(self):
        library_dir = tempfile.mkdtemp(prefix="torv-libcurl-")
        library = os.path.join(library_dir, "libcurl.so.4")
        stand_ins = [
            (b"not a shared object", re.compile(r"^Failed to build HTTP client: cannot load libcurl\.so\.4 \(.+\)$")),
            (None, "Failed to build HTTP client: libcurl.so.4 lacks a libcurl function"),  # a library, not libcurl
        ]
        for content, message in stand_ins:
            with self.subTest(content=content):
                if content is None:
                    shutil.copyfile(mapped_library("libm.so.6"), library)
                else:
                    with open(library, "wb") as out:
                        out.write(content)
                with FakeService() as service:
                    env = {**BASE_ENV, "LD_LIBRARY_PATH": library_dir}
                    run = run_torv(["--output", "json", "--api-url", service.url, "tasks", "list"], env=env)
                    self.assertEqual(run.status, 1, run)
                    shown = json.loads(run.stdout)["error"]
                    if isinstance(message, str):
                        self.assertEqual(shown, message)
                    else:
                        self.assertRegex(shown, message)
                    self.assertEqual(service.requests(), [])


class ProxyCredentialsTest(unittest.TestCase):
    """The credentials of a proxy string reach the proxy as libcurl sends
    them, decoded once; a proxy whose credentials libcurl cannot decode is
    refused rather than passed over, unless NO_PROXY exempts the host."""

    # (proxy string, with {} for the proxy's address; the user and password the proxy gets)
    SENT = [
        ("http://u:p@{}", "u:p"),
        ("u:p@{}", "u:p"),
        ("http:/u:p@{}", "u:p"),
        ("http://u%3Ax:p%25q%40@{}", "u:x:p%q@"),
        ("http://u@{}", "u:"),
        ("http://@{}", ":"),
        ("http://:@{}", ":"),
        ("http://user:" + LONG_PASSWORD + "@{}", "user:" + LONG_PASSWORD),
    ]

    def run_through(self, proxy_template, extra_env=None):
        with FakeService(extra_args=["--proxy"]) as proxy, \
                FakeService(script=[{"path": "/api/cli/tasks", "body_json": {"tasks": []}}]) as target:
            address = f"127.0.0.1:{proxy.port}"
            env = {**BASE_ENV, "HTTP_PROXY": proxy_template.format(address), **(extra_env or {})}
            run = run_torv(["--output", "json", "--api-url", target.url, "tasks", "list"], env=env)
            return run, address, proxy.requests(), target.requests()

    def test_credentials_reach_the_proxy_decoded_once(self):
        for template, credentials in self.SENT:
            with self.subTest(template):
                run, _, proxied, direct = self.run_through(template)
                self.assertEqual(run.status, 0, run)
                self.assertEqual(len(proxied), 1)
                self.assertEqual(len(direct), 1)
                sent = [value for name, value in proxied[0]["headers"] if name.lower() == "proxy-authorization"]
                self.assertEqual(sent, ["Basic " + base64.b64encode(credentials.encode()).decode()])

    def test_a_proxy_with_undecodable_credentials_is_refused(self):
        for template in ("http://u:p%0A@{}", "http://u%00:p@{}"):
            with self.subTest(template):
                run, address, proxied, direct = self.run_through(template)
                self.assertEqual(run.status, 1, run)
                self.assertEqual(json.loads(run.stdout)["error"],
                                 f"HTTP request failed: Unsupported proxy syntax in 'http://{address}'")
                self.assertEqual((proxied, direct), ([], []))
                exempt, _, proxied, direct = self.run_through(template, {"NO_PROXY": "127.0.0.1"})
                self.assertEqual(exempt.status, 0, exempt)
                self.assertEqual((len(proxied), len(direct)), (0, 1))


    def test_an_api_url_user_part_changes_nothing_that_is_sent(self):
        with FakeService(script=[{"path": "/api/cli/tasks", "body_json": {"tasks": []}}]) as service:
            for user_part in ("u:p", "u%40x:p%25", "u:" + LONG_PASSWORD):
                with self.subTest(user_part):
                    service.clear_requests()
                    url = service.url.replace("http://", f"http://{user_part}@")
                    run = run_torv(["--output", "json", "--api-url", url, "tasks", "list"], env=BASE_ENV)
                    self.assertEqual(run.status, 0, run)
                    [request] = service.requests()
                    self.assertEqual(request["target"], "/api/cli/tasks?limit=50&offset=0")
                    self.assertEqual([value for name, value in request["headers"] if name == "Authorization"],
                                     ["Bearer tok"])


if __name__ == "__main__":
    unittest.main()
