"""The auth commands end to end: round trips on a real configuration file, the
three output modes, and the guarantees that nothing is sent and no token is
ever printed."""

import itertools
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from harness import HANG_GUARD, TORV_BIN, FakeService, clean_env, nfs_env, run_torv, torv_env, traced_env, unnamed_open

DEVICE_FLOW = ("Device flow is not supported for this client. Browser login is not yet wired in the Brisk CLI. "
               "Use `torv auth login --access-token <token>` or set TORV_TOKEN for non-interactive commands.")
NOT_AUTHENTICATED = "Not authenticated. Use `torv auth login --access-token <token>` or set TORV_TOKEN."
DEFAULT_URL = "https://portal.torvane.app"
DEFAULT_DOMAIN = "torvane.us.auth0.com"
DEFAULT_AUDIENCE = "https://api.torvane.app"
DEFAULT_CLIENT_ID = "WstJ44MuUFVw5cqMuvrJ0aPgu3lR5ho4"
SECRET = "s3cr3t-token-value"
OPERATION_ID = re.compile(r"auth-(login|logout)-(\d+)-(\d+)")


def config_path(home):
    return os.path.join(home, ".config", "torvane", "config.json")


def read_file(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def read_config(home):
    return read_file(config_path(home))


def normalised(text):
    """The output with its operation id replaced by a marker."""
    return OPERATION_ID.sub(lambda m: f"auth-{m.group(1)}-ID", text)


LOCK_BUSY = "another process holds the config's lock"
# A run beside a holder that never lets go gives up well within this (it
# waits a few seconds): a loose bound, no verdict on speed.
GIVE_UP_BOUND = 30
NOBODY = 65534


def as_user(uid):
    """A preexec_fn that makes the child the user `uid` (and group), or none
    for None."""
    if uid is None:
        return None

    def become():
        os.setgroups([])
        os.setgid(uid)
        os.setuid(uid)
    return become


def hold_lock(path, uid=None, flags="LOCK_EX"):
    """A process that holds a flock on `path` (a file or a directory), as the
    user `uid` when given, until it is released."""
    # Another user may not reach this interpreter's own installation.
    python = sys.executable if uid is None else shutil.which("python3", path="/usr/bin:/bin")
    holder = subprocess.Popen(
        [python, "-c", "import fcntl, os, sys, time\n"
         f"fd = os.open(sys.argv[1], os.O_RDONLY)\nfcntl.flock(fd, fcntl.{flags})\n"
         "print('held', flush=True)\ntime.sleep(600)", path],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=as_user(uid))
    if holder.stdout.readline() != b"held\n":
        release(holder)
        raise AssertionError(f"no lock on {path}")
    return holder


def release(holder):
    holder.kill()
    holder.wait()
    holder.stdout.close()


STRACE = shutil.which("strace")


def fnv1a_hex(name):
    """The 64-bit FNV-1a hash of `name`, as 16 hex digits."""
    value = 0xcbf29ce484222325
    for byte in name.encode():
        value = ((value ^ byte) * 0x100000001b3) % (1 << 64)
    return f"{value:016x}"


def wait_until(condition, what):
    """Waits until `condition()` holds; `what` names it when it never does."""
    deadline = time.monotonic() + HANG_GUARD
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what}")
        time.sleep(0.01)


def wait_for_text(path, text):
    """Waits until the file at `path` holds `text`."""
    def holds_text():
        if not os.path.exists(path):
            return False
        with open(path, encoding="utf-8", errors="replace") as f:
            return text in f.read()
    wait_until(holds_text, f"{text!r} in {path}")


def stopped_login(home, profile, token, trace, inject=()):
    """A login that strace stops (SIGSTOP) at its first fsync, once its new
    file is complete: while the config exists, it holds the config's lock.
    `inject` adds strace's fault injections; its openat calls are traced too."""
    command = [TORV_BIN, "--output", "human", "--profile", profile, "auth", "login", "--access-token", token]
    run = subprocess.Popen([STRACE, "-o", trace, "-e", "trace=fsync,openat", *inject,
                            "-e", "inject=fsync:signal=SIGSTOP:when=1", *command], env=traced_env(clean_env(home)),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for_text(trace, "--- stopped by SIGSTOP ---\n")
    return run


def resume_traced(tracer):
    """Sends SIGCONT to the run that the strace process `tracer` stopped."""
    with open(f"/proc/{tracer.pid}/task/{tracer.pid}/children", encoding="ascii") as f:
        for child in f.read().split():
            os.kill(int(child), signal.SIGCONT)


def run_unprivileged(args, home, read_only=(), umask=None, prefix=()):
    """Runs torv with HOME at `home`: as an ordinary user that owns `home`
    when the tests run as root, for whom no directory is read-only; the
    `read_only` directories are read-only during the run. `prefix` is a
    tracer's command line to run it under."""
    as_root = os.geteuid() == 0
    if as_root:
        for root, directories, files in os.walk(home):
            for name in [root] + [os.path.join(root, entry) for entry in directories + files]:
                os.lchown(name, NOBODY, NOBODY)

    drop = as_user(NOBODY if as_root else None)

    def become_user():
        if umask is not None:
            os.umask(umask)
        if drop:
            drop()

    env = traced_env(clean_env(home)) if prefix else clean_env(home)
    for directory in read_only:
        os.chmod(directory, 0o555)
    try:
        return subprocess.run([*prefix, TORV_BIN, "--output", "human", *args], env=env, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=300, preexec_fn=become_user)
    finally:
        for directory in read_only:
            os.chmod(directory, 0o755)


class AuthTest(unittest.TestCase):
    def run_auth(self, args, mode="json", **kwargs):
        return run_torv(["--output", mode, "auth", *args], **kwargs)

    def test_round_trip_on_a_fresh_home(self):
        home = tempfile.mkdtemp(prefix="torv-auth-home-")
        env = {"TORV_VELT_ID": "velt-9"}
        login = self.run_auth(["login", "--access-token", SECRET, "--refresh-token", "r-1",
                               "--expires-at", "4102444800"], home=home, env=env)
        self.assertEqual(login.status, 0, login)
        self.assertEqual(normalised(login.out),
                         '{"operation_id":"auth-login-ID","status":"logged_in","profile":"default",'
                         f'"api_url":"{DEFAULT_URL}","velt_id":"velt-9","access_token_present":true,'
                         '"refresh_token_present":true,"expires_at":4102444800}\n')
        self.assertEqual(login.stderr, b"")
        self.assertEqual(stat.S_IMODE(os.stat(config_path(home)).st_mode), 0o600)
        self.assertEqual(read_config(home), (
            '{\n  "version": 0,\n  "active_profile": "default",\n  "profiles": {\n    "default": {\n'
            f'      "api_url": "{DEFAULT_URL}",\n      "velt_id": "velt-9",\n      "auth": {{\n'
            f'        "access_token": "{SECRET}",\n        "refresh_token": "r-1",\n'
            '        "expires_at": 4102444800,\n        "token_type": "Bearer"\n      },\n'
            f'      "auth_settings": {{\n        "domain": "{DEFAULT_DOMAIN}",\n'
            f'        "client_id": "{DEFAULT_CLIENT_ID}",\n        "audience": "{DEFAULT_AUDIENCE}"\n'
            '      }\n    }\n  }\n}'))

        status = self.run_auth(["status"], home=home)
        self.assertEqual(status.status, 0, status)
        self.assertEqual(status.out,
                         '{"authenticated":true,"access_token_present":true,"access_token_expired":false,'
                         f'"audience":"{DEFAULT_AUDIENCE}","domain":"{DEFAULT_DOMAIN}","api_url":"{DEFAULT_URL}",'
                         '"velt_id":"velt-9","sub":null,"email":null,"name":null}\n')

        logout = self.run_auth(["logout"], mode="human", home=home)
        self.assertEqual(logout.status, 0, logout)
        self.assertEqual(normalised(logout.out), "Logged out.\nOperation ID: auth-logout-ID\n")
        self.assertNotIn(SECRET, read_config(home))
        self.assertNotIn('"auth"', read_config(home))
        self.assertEqual(stat.S_IMODE(os.stat(config_path(home)).st_mode), 0o600)

        after = self.run_auth(["status"], mode="human", home=home)
        self.assertEqual((after.status, after.out), (0, NOT_AUTHENTICATED + "\n"))

    def test_unknown_keys_survive_login_and_logout(self):
        home = tempfile.mkdtemp(prefix="torv-auth-home-")
        original = {
            "version": 1, "active_profile": "work", "zz_top": {"b": 1, "a": [True]},
            "profiles": {
                "work": {"api_url": "https://own.example", "color": "blue",
                         "auth": {"access_token": "old", "scope": "drop-me"},
                         "auth_settings": {"domain": "d.example", "tenant": "drop-me-too"}},
                "home": {"velt_id": "v-home", "auth": {"access_token": "home-token", "extra": 1}},
            },
        }
        login = self.run_auth(["login", "--access-token", SECRET], config=original, home=home)
        self.assertEqual(login.status, 0, login)
        written = json.loads(read_config(home))
        self.assertEqual(written["zz_top"], {"a": [True], "b": 1})
        self.assertEqual(written["profiles"]["home"], original["profiles"]["home"])
        self.assertEqual(written["profiles"]["work"], {
            "api_url": "https://own.example", "color": "blue",
            "auth": {"access_token": SECRET, "token_type": "Bearer"},
            "auth_settings": {"domain": "d.example", "client_id": DEFAULT_CLIENT_ID, "audience": DEFAULT_AUDIENCE}})
        text = read_config(home)
        self.assertLess(text.index('"profiles"'), text.index('"zz_top"'))
        self.assertLess(text.index('"auth_settings"'), text.index('"color"'))

        logout = self.run_auth(["logout"], home=home)
        self.assertEqual(logout.status, 0, logout)
        after = json.loads(read_config(home))
        self.assertEqual(after["profiles"]["work"], {
            "api_url": "https://own.example", "color": "blue",
            "auth_settings": {"domain": "d.example", "client_id": DEFAULT_CLIENT_ID, "audience": DEFAULT_AUDIENCE}})
        self.assertEqual(after["profiles"]["home"], original["profiles"]["home"])
        self.assertEqual(after["active_profile"], "work")

    def test_logout_removes_a_token_kept_only_in_the_settings(self):
        home = tempfile.mkdtemp(prefix="torv-auth-home-")
        config = {"profiles": {"default": {"auth_settings": {"audience": "a", "access_token": SECRET}}}}
        logout = self.run_auth(["logout"], config=config, home=home)
        self.assertEqual(logout.status, 0, logout)
        self.assertNotIn(SECRET, read_config(home))
        self.assertEqual(json.loads(read_config(home))["profiles"]["default"], {"auth_settings": {"audience": "a"}})

    def test_login_and_logout_through_a_symlinked_config(self):
        # Dotfiles kept as links into a repository: the link stays, its final
        # target is the file written (created when the link dangles).
        layouts = {
            "an absolute link": lambda home: [("config.json", os.path.join(home, "dotfiles", "torv.json"))],
            "a relative link": lambda home: [("config.json", "../../dotfiles/torv.json")],
            "a chain of two links": lambda home: [("config.json", "middle.json"),
                                                  ("middle.json", "../../dotfiles/torv.json")],
        }
        for name, links_of in layouts.items():
            for dangling in (False, True):
                with self.subTest(layout=name, dangling=dangling):
                    home = tempfile.mkdtemp(prefix="torv-auth-home-")
                    target = os.path.join(home, "dotfiles", "torv.json")
                    os.makedirs(os.path.dirname(target))
                    os.makedirs(os.path.dirname(config_path(home)))
                    if not dangling:
                        with open(target, "w", encoding="utf-8") as f:
                            json.dump({"profiles": {"default": {"velt_id": "kept"}}}, f)
                    links = links_of(home)
                    for link, points_to in links:
                        os.symlink(points_to, os.path.join(os.path.dirname(config_path(home)), link))

                    login = self.run_auth(["login", "--access-token", SECRET], home=home)
                    self.assertEqual(login.status, 0, login)
                    for link, points_to in links:
                        self.assertEqual(os.readlink(os.path.join(os.path.dirname(config_path(home)), link)),
                                         points_to)
                    written = json.loads(read_file(target))
                    self.assertEqual(written["profiles"]["default"]["auth"]["access_token"], SECRET)
                    self.assertEqual(written["profiles"]["default"].get("velt_id"), None if dangling else "kept")
                    self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o600)

                    logout = self.run_auth(["logout"], home=home)
                    self.assertEqual(logout.status, 0, logout)
                    self.assertTrue(os.path.islink(config_path(home)))
                    self.assertNotIn(SECRET, read_file(target))
                    status = self.run_auth(["status"], mode="human", home=home, env={"TORV_CONFIG": target})
                    self.assertEqual((status.status, status.out), (0, NOT_AUTHENTICATED + "\n"))
                    # The lock is the target's directory itself: nothing is left beside the file.
                    self.assertEqual(os.listdir(os.path.dirname(target)), ["torv.json"])

    def test_output_modes(self):
        config = {"profiles": {"default": {"velt_id": "", "auth": {"access_token": SECRET, "expires_at": 1}}}}
        cases = [
            # (args, mode, expected stdout with the operation id replaced)
            (["logout"], "json", '{"operation_id":"auth-logout-ID","status":"logged_out"}\n'),
            (["logout"], "ndjson", '{"type":"auth.logout","operation_id":"auth-logout-ID","status":"logged_out"}\n'),
            (["logout"], "human", "Logged out.\nOperation ID: auth-logout-ID\n"),
            (["login", "--access-token", SECRET], "human",
             "Logged in profile `default` with a stored access token.\nOperation ID: auth-login-ID\n"),
            (["login", "--access-token", SECRET], "ndjson",
             '{"type":"auth.login","operation_id":"auth-login-ID","status":"logged_in","profile":"default",'
             f'"api_url":"{DEFAULT_URL}","velt_id":"","access_token_present":true,"refresh_token_present":false,'
             '"expires_at":null}\n'),
            (["status"], "human", "Access token is present but expired.\n"),
            (["status"], "ndjson",
             '{"type":"auth.status","authenticated":false,"access_token_present":true,"access_token_expired":true,'
             f'"audience":"{DEFAULT_AUDIENCE}","domain":"{DEFAULT_DOMAIN}","api_url":"{DEFAULT_URL}",'
             '"velt_id":"","sub":null,"email":null,"name":null}\n'),
        ]
        for args, mode, expected in cases:
            with self.subTest(args=args, mode=mode):
                run = self.run_auth(args, mode=mode, config=config)
                self.assertEqual((run.status, run.stderr), (0, b""), run)
                self.assertEqual(normalised(run.out), expected)
                self.assertNotIn(SECRET, run.out)
        # Without --output on a pipe: agent mode gives json.
        piped = run_torv(["auth", "status"], config=config)
        self.assertTrue(piped.out.startswith('{"authenticated":false,'), piped)
        # The operation id: the name, the process id, the nanoseconds.
        ids = OPERATION_ID.search(run_torv(["--json", "auth", "logout"]).out)
        self.assertEqual(ids.group(1), "logout")
        self.assertGreater(int(ids.group(3)), 10**18)

    def test_device_flow_is_refused_in_every_mode(self):
        for mode in ("human", "json", "ndjson"):
            with self.subTest(mode=mode):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                run = self.run_auth(["login", "--refresh-token", "r"], mode=mode, config_text="{broken",
                                    home=home)
                self.assertEqual(run.status, 6, run)
                if mode == "human":
                    self.assertEqual((run.stdout, run.err), (b"", DEVICE_FLOW + "\n"))
                else:
                    prefix = '{"type":"error",' if mode == "ndjson" else "{"
                    self.assertEqual(run.out, prefix + json.dumps({"error": DEVICE_FLOW}, separators=(",", ":"))[1:-1]
                                     + ',"status":null,"details":null}\n')
                self.assertEqual(read_config(home), "{broken")

    def test_a_token_read_from_standard_input(self):
        # "-" as a token reads it from standard input, up to 64 KiB, with one
        # trailing line end removed. A refused token writes nothing and shows
        # nothing of what was read.
        bound = 64 * 1024
        login = ["login", "--access-token", "-"]
        # (standard input: bytes, or the path of a file to read it from; the arguments;
        # the tokens stored, or the error)
        cases = {
            "a line": (b"T-1\n", login, ("T-1", None)),
            "a line ended by CR LF": (b"T-2\r\n", login, ("T-2", None)),
            "no line end": (b"T-3", login, ("T-3", None)),
            "the refresh token": (b"R-4\n", ["login", "--access-token", "A-4", "--refresh-token=-"], ("A-4", "R-4")),
            "the whole bound": (b"t" * bound, ["login", "--access-token=-"], ("t" * bound, None)),
            "empty": (b"", login, "The access token read from standard input is empty."),
            "a line end alone": (b"\r\n", login, "The access token read from standard input is empty."),
            "two line ends": (b"T-5\n\n", login,
                              "The access token read from standard input holds a line end or another control "
                              "character."),
            "a line end inside": (b"T-6\nT-7", login,
                                  "The access token read from standard input holds a line end or another control "
                                  "character."),
            "a tab": (b"T-8\tT-9\n", ["login", "--access-token", "A", "--refresh-token", "-"],
                      "The refresh token read from standard input holds a line end or another control "
                      "character."),
            "invalid UTF-8": (b"T-\xff\n", login, "The access token read from standard input is not valid UTF-8."),
            "one byte past the bound": (b"t" * bound + b"\n", login,
                                        "Failed to read the access token from standard input: the input is larger "
                                        "than 65536 bytes"),
            "an endless input": ("/dev/zero", login,
                                 "Failed to read the access token from standard input: the input is larger than "
                                 "65536 bytes"),
            "both tokens": (b"T-10\n", ["login", "--access-token", "-", "--refresh-token", "-"],
                            "Only one of --access-token and --refresh-token can be read from standard input."),
        }
        stored = json.dumps({"profiles": {"default": {"auth": {"access_token": "OLD"}}}})
        for (name, (stdin, args, expected)), mode in itertools.product(cases.items(), ("human", "json")):
            with self.subTest(name, mode=mode):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                run = self.run_auth(args, mode=mode, config_text=stored, home=home, stdin=stdin)
                if isinstance(expected, tuple):
                    self.assertEqual((run.status, run.stderr), (0, b""), run)
                    auth = json.loads(read_config(home))["profiles"]["default"]["auth"]
                    self.assertEqual((auth["access_token"], auth.get("refresh_token")), expected)
                    continue
                self.assertEqual(run.status, 2, run)
                if mode == "human":
                    self.assertEqual((run.stdout, run.err), (b"", expected + "\n"))
                else:
                    self.assertEqual((json.loads(run.out)["error"], run.stderr), (expected, b""))
                self.assertEqual(read_config(home), stored)
                self.assertEqual(os.listdir(os.path.dirname(config_path(home))), ["config.json"])
                if isinstance(stdin, bytes) and len(stdin) > 3:
                    self.assertNotIn(stdin.strip()[:4], run.stdout + run.stderr)

    def test_broken_configuration_fails_every_command(self):
        for args in (["login", "--access-token", "t"], ["logout"], ["status"]):
            with self.subTest(args=args):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                run = self.run_auth(args, mode="human", config_text='{"version": "1"}', home=home)
                self.assertEqual((run.status, run.stdout), (2, b""), run)
                self.assertTrue(run.err.startswith(f"Invalid Torvane config at {config_path(home)}: "), run.err)
                self.assertEqual(read_config(home), '{"version": "1"}')

    def test_nothing_is_sent(self):
        with FakeService(demo=True) as service:
            env = {"TORV_API_URL": service.url, "TORV_VELT_ID": "v", "TORV_TOKEN": "t"}
            home = tempfile.mkdtemp(prefix="torv-auth-home-")
            for args in (["login", "--access-token", SECRET], ["status"], ["logout"], ["login"]):
                run = self.run_auth(args, env=env, home=home)
                self.assertIn(run.status, (0, 6), run)
                self.assertNotIn(SECRET, run.out + run.err)
            self.assertEqual(service.requests(), [])

    def test_no_http_client_is_loaded(self):
        # The dynamic loader names every library it opens; a service command,
        # as the control, opens the HTTP library.
        env = {"LD_DEBUG": "files", "TORV_TOKEN": "t", "TORV_VELT_ID": "v", "TORV_API_URL": "http://127.0.0.1:9"}
        home = tempfile.mkdtemp(prefix="torv-auth-home-")
        for args in (["login", "--access-token", SECRET], ["status"], ["logout"]):
            run = self.run_auth(args, env=env, home=home)
            self.assertEqual(run.status, 0, run)
            self.assertNotIn("libcurl", run.err)
        control = run_torv(["search", "x"], env=env, home=home)
        self.assertIn("libcurl", control.err)

    def test_a_file_that_cannot_be_written_keeps_its_old_text(self):
        home = tempfile.mkdtemp(prefix="torv-auth-home-")
        os.chmod(home, 0o755)
        old = json.dumps({"profiles": {"default": {"auth": {"access_token": "old-token"}}}})
        directory = os.path.dirname(config_path(home))
        os.makedirs(directory)
        with open(config_path(home), "w", encoding="utf-8") as f:
            f.write(old)
        os.chmod(config_path(home), 0o644)
        as_root = os.geteuid() == 0
        if as_root:  # root writes anywhere: run the client as an ordinary user instead
            os.chown(home, 65534, 65534)
            os.chown(config_path(home), 65534, 65534)
        os.chmod(directory, 0o555)
        try:
            for args in (["login", "--access-token", SECRET], ["logout"]):
                with self.subTest(args=args):
                    done = subprocess.run(
                        [TORV_BIN, "--output", "human", "auth", *args],
                        env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"},
                        capture_output=True, stdin=subprocess.DEVNULL, timeout=HANG_GUARD,
                        preexec_fn=(lambda: (os.setgid(65534), os.setuid(65534))) if as_root else None)
                    self.assertEqual((done.returncode, done.stdout), (2, b""), done)
                    self.assertTrue(done.stderr.decode().startswith(
                        f"Failed to write Torvane config at {config_path(home)}: "), done.stderr)
                    self.assertEqual(read_config(home), old)
                    self.assertEqual(os.listdir(directory), ["config.json"])
        finally:
            os.chmod(directory, 0o755)


def command_line(pid):
    """The words of the running process `pid`'s command line, as any local
    user reads them."""
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read().decode("utf-8", "replace").split("\0")[:-1]


def blank(secret):
    """How a secret shows in a running torv's command line."""
    return " " * len(secret)


class CommandLineSecretsTest(unittest.TestCase):
    """Every local user can read a running process's command line: once its
    command line is parsed, a running torv shows there no token and no
    password of the API URL that its options took as values. Only those
    values are blanked: other words keep their bytes, and the values reach
    the config and the wire unchanged."""

    TOKEN = "tok-3f9a-secret"
    REFRESH = "ref-77c1-secret"
    PASSWORD = "pw-51e8"

    def test_a_login_waiting_for_the_lock(self):
        home = tempfile.mkdtemp(prefix="torv-auth-home-")
        os.makedirs(os.path.dirname(config_path(home)))
        with open(config_path(home), "w", encoding="utf-8") as f:
            f.write("{}")
        url = f"https://user:{self.PASSWORD}@portal.example"
        args = ["--api-url=" + url, "auth", "login", "--access-token", self.TOKEN, "--refresh-token=" + self.REFRESH,
                "--velt-id", self.TOKEN]
        shown = ["--api-url=https://user:" + blank(self.PASSWORD) + "@portal.example", "auth", "login",
                 "--access-token", blank(self.TOKEN), "--refresh-token=" + blank(self.REFRESH), "--velt-id",
                 self.TOKEN]
        holder = hold_lock(config_path(home))
        try:
            login = subprocess.Popen([TORV_BIN, "--output", "human", *args], env=clean_env(home),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

            def holds_the_config_open():
                directory = f"/proc/{login.pid}/fd"
                return any(os.readlink(os.path.join(directory, fd)) == config_path(home) for fd in os.listdir(directory))
            wait_until(holds_the_config_open, "wait for the lock")
            self.assertEqual(command_line(login.pid), [TORV_BIN, "--output", "human", *shown])
        finally:
            release(holder)
        _, err = login.communicate(timeout=HANG_GUARD)
        self.assertEqual((login.returncode, err), (0, b""))
        profile = json.loads(read_config(home))["profiles"]["default"]
        self.assertEqual((profile["api_url"], profile["velt_id"], profile["auth"]["access_token"],
                          profile["auth"]["refresh_token"]), (url, self.TOKEN, self.TOKEN, self.REFRESH))

    def test_a_request_waiting_for_its_reply(self):
        token = self.TOKEN
        # (the arguments, how they show while the request waits; "URL" and
        # "PW-URL" stand for the service's URL without and with a password)
        cases = {
            "a separate value": (["--token", token, "tasks", "list"], ["--token", blank(token), "tasks", "list"]),
            "a joined value, and the query word that repeats it": (
                ["--token=" + token, "search", token], ["--token=" + blank(token), "search", token]),
            "given at two levels": (["--token", "first-token", "tasks", "list", "--token=" + token],
                                    ["--token", blank("first-token"), "tasks", "list", "--token=" + blank(token)]),
            "a URL with a password": (["--api-url", "PW-URL", "tasks", "list"], ["--api-url", "BLANKED-URL", "tasks",
                                                                                 "list"]),
        }
        with FakeService(script=[{"fault": "stall"}]) as service:
            with_password = service.url.replace("://", f"://user:{self.PASSWORD}@")
            urls = {"PW-URL": with_password, "BLANKED-URL": service.url.replace("://", f"://user:{blank(self.PASSWORD)}@")}
            for name, (args, shown) in cases.items():
                with self.subTest(name):
                    service.clear_requests()
                    env = clean_env(tempfile.mkdtemp(prefix="torv-auth-home-"), torv_env(service, token="env-token"))
                    run = subprocess.Popen([TORV_BIN, *[urls.get(word, word) for word in args]], env=env,
                                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    try:
                        wait_until(lambda: service.requests(), "request")
                        self.assertEqual(command_line(run.pid), [TORV_BIN, *[urls.get(word, word) for word in shown]])
                        headers = dict((k.lower(), v) for k, v in service.requests()[0]["headers"])
                        expected = "env-token" if "--api-url" in args else token
                        self.assertEqual(headers["authorization"], "Bearer " + expected)
                    finally:
                        run.kill()
                        run.communicate()


class ConfigWriteSafetyTest(unittest.TestCase):
    """What auth login leaves on disk besides the file: private directories
    and a lock that serialises writers."""

    def login(self, home, *args, env=None):
        return run_torv(["--output", "json", *args, "auth", "login", "--access-token", SECRET], home=home, env=env)

    def test_the_api_url_is_shown_without_its_password(self):
        home = tempfile.mkdtemp(prefix="torv-auth-home-")
        url = "https://user:PW-9f2c@portal.example"
        shown = "https://user:***@portal.example"
        runs = [self.login(home, "--api-url", url, env={"TORV_VELT_ID": "v"})]
        runs += [run_torv(["--output", mode, "auth", "status"], home=home) for mode in ("json", "human")]
        self.assertEqual([run.status for run in runs], [0, 0, 0], runs)
        self.assertEqual(json.loads(runs[0].out)["api_url"], shown)
        self.assertEqual(json.loads(runs[1].out)["api_url"], shown)
        self.assertEqual(runs[2].out, f"Authenticated for {shown} with velt v\n")
        for run in runs:
            self.assertNotIn(b"PW-9f2c", run.stdout + run.stderr)
        self.assertEqual(json.loads(read_config(home))["profiles"]["default"]["api_url"], url)

    def test_created_directories_are_private_under_any_umask(self):
        # (directories made before the run, config path relative to HOME, directories to check)
        cases = {
            "a fresh home": ([], None, {".config": 0o700, ".config/torvane": 0o700}),
            "an existing open parent": ([(".config", 0o755)], None, {".config": 0o755, ".config/torvane": 0o700}),
            "a dangling link": ([(".config/torvane", 0o755)], "../../dot/a/b/torv.json",
                                {"dot": 0o700, "dot/a": 0o700, "dot/a/b": 0o700, ".config/torvane": 0o755}),
        }
        for name, (existing, link, modes) in cases.items():
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                for directory, mode in existing:
                    os.makedirs(os.path.join(home, directory))
                    os.chmod(os.path.join(home, directory), mode)
                if link:
                    os.symlink(link, config_path(home))
                previous = os.umask(0)
                try:
                    done = self.login(home)
                finally:
                    os.umask(previous)
                self.assertEqual(done.status, 0, done)
                for directory, mode in modes.items():
                    self.assertEqual(stat.S_IMODE(os.stat(os.path.join(home, directory)).st_mode), mode, directory)

    def test_a_directory_that_cannot_be_made_is_named(self):
        # Something that is not a directory where the config's directory should
        # be. A logout reads first: a missing file is no error, a path through
        # a file is a read error.
        # (what is planted, where relative to HOME, the start of logout's error)
        cases = {
            "a dangling link": ("link", ".config/torvane", None),
            "a regular file": ("file", ".config/torvane", "Failed to read Torvane config at"),
            "a dangling link above": ("link", ".config", None),
        }
        for name, (kind, where, logout_error) in cases.items():
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                planted = os.path.join(home, where)
                os.makedirs(os.path.dirname(planted), exist_ok=True)
                if kind == "link":
                    os.symlink("nowhere", planted)
                else:
                    open(planted, "w").close()
                before = sorted(os.listdir(home))
                login = run_torv(["--output", "human", "auth", "login", "--access-token", SECRET], home=home)
                self.assertEqual((login.status, login.stdout), (2, b""), login)
                self.assertEqual(login.err, "Failed to create Torvane config directory "
                                 f"{os.path.dirname(config_path(home))}: Not a directory\n")
                logout = run_torv(["--output", "human", "auth", "logout"], home=home)
                if logout_error:
                    self.assertEqual(logout.status, 2, logout)
                    self.assertTrue(logout.err.startswith(f"{logout_error} {config_path(home)}: "), logout)
                else:
                    self.assertEqual((logout.status, normalised(logout.out)),
                                     (0, "Logged out.\nOperation ID: auth-logout-ID\n"), logout)
                self.assertEqual(sorted(os.listdir(home)), before)

    def test_parallel_logins_keep_every_profile(self):
        # 40 logins of new profiles and 20 logouts of stored ones at once, on
        # this file system and under NFS's rules, where only a descriptor
        # open for writing takes an exclusive lock.
        for name, rules in (("this file system", None), ("NFS's rules", nfs_env)):
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                old = {f"old{i}": {"velt_id": f"v{i}", "auth": {"access_token": f"O{i}"}} for i in range(20)}
                os.makedirs(os.path.dirname(config_path(home)))
                with open(config_path(home), "w", encoding="utf-8") as f:
                    json.dump({"profiles": old}, f)
                commands = [["--profile", f"p{i}", "auth", "login", "--access-token", f"T{i}"] for i in range(40)]
                commands += [["--profile", f"old{i}", "auth", "logout"] for i in range(20)]
                self.run_in_parallel(commands, home, rules=rules)
                profiles = json.loads(read_config(home))["profiles"]
                self.assertEqual(sorted(profiles), sorted([f"p{i}" for i in range(40)] + list(old)))
                self.assertEqual({name: p["auth"]["access_token"] for name, p in profiles.items()
                                  if name.startswith("p")}, {f"p{i}": f"T{i}" for i in range(40)})
                self.assertEqual({name: p for name, p in profiles.items() if name.startswith("old")},
                                 {f"old{i}": {"velt_id": f"v{i}"} for i in range(20)})
                self.assertEqual(os.listdir(os.path.dirname(config_path(home))), ["config.json"])

    @unittest.skipUnless(os.geteuid() == 0, "runs the client as an ordinary user, for whom mode 0300 counts")
    def test_parallel_first_logins_in_a_directory_that_cannot_be_listed(self):
        # No file yet, and a directory its owner may write and enter but not
        # read: the first writers race to create the file, the others lock it.
        home = tempfile.mkdtemp(prefix="torv-auth-home-")
        directory = os.path.join(home, "cfg")
        os.makedirs(directory)
        os.chown(home, NOBODY, NOBODY)
        os.chown(directory, NOBODY, NOBODY)
        os.chmod(directory, 0o300)
        path = os.path.join(directory, "config.json")
        commands = [["--config", path, "--profile", f"p{i}", "auth", "login", "--access-token", f"T{i}"]
                    for i in range(30)]
        self.run_in_parallel(commands, home, uid=NOBODY)
        profiles = json.loads(read_file(path))["profiles"]
        self.assertEqual({name: p["auth"]["access_token"] for name, p in profiles.items()},
                         {f"p{i}": f"T{i}" for i in range(30)})
        self.assertEqual(os.listdir(directory), ["config.json"])

    def test_a_first_login_that_loses_the_race_keeps_the_winners_profile(self):
        # The first login is stopped (strace sends it SIGSTOP) once its new
        # file is on disk, before it puts it in place; a second one creates the
        # file meanwhile. Without unnamed files the first one's file has a name
        # from the start, and it must not be renamed over the second one's.
        self.assertIsNotNone(STRACE, "strace is needed (scripts/setup installs it)")
        for name, refuse_unnamed in (("unnamed files", False), ("no unnamed files", True)):
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                inject = []
                if refuse_unnamed:
                    n = self.unnamed_open_of_a_first_login()
                    inject = ["-e", f"inject=openat:error=EOPNOTSUPP:when={n}"]
                trace = os.path.join(home, "trace")
                first = stopped_login(home, "first", "FIRST", trace, inject)
                try:
                    # A logout beside it finds its new file under a copy name
                    # (without unnamed files) and must leave it to its writer.
                    logout = subprocess.run([TORV_BIN, "--output", "human", "auth", "logout"], env=clean_env(home),
                                            capture_output=True, stdin=subprocess.DEVNULL, timeout=HANG_GUARD)
                    self.assertEqual((logout.returncode, logout.stderr), (0, b""), logout)
                    second = subprocess.run([TORV_BIN, "--output", "human", "--profile", "second", "auth", "login",
                                             "--access-token", "SECOND"], env=clean_env(home), capture_output=True,
                                            stdin=subprocess.DEVNULL, timeout=HANG_GUARD)
                    self.assertEqual(second.returncode, 0, second)
                finally:
                    resume_traced(first)
                    _, err = first.communicate(timeout=HANG_GUARD)
                self.assertEqual(first.returncode, 0, err)
                if refuse_unnamed:
                    with open(trace, encoding="utf-8") as f:
                        self.assertIn("O_TMPFILE, 0600) = -1 EOPNOTSUPP (Operation not supported) (INJECTED)",
                                      f.read())
                profiles = json.loads(read_config(home))["profiles"]
                self.assertEqual({name: p["auth"]["access_token"] for name, p in profiles.items()},
                                 {"first": "FIRST", "second": "SECOND"})
                self.assertEqual(os.listdir(os.path.dirname(config_path(home))), ["config.json"])

    def unnamed_open_of_a_first_login(self):
        """n for the n-th openat of a first login, the one that opens an
        unnamed file."""
        home = tempfile.mkdtemp(prefix="torv-auth-home-")
        trace = os.path.join(home, "probe-trace")
        probe = subprocess.run([STRACE, "-o", trace, "-e", "trace=openat", TORV_BIN, "auth", "login", "--access-token",
                                "PROBE"], env=traced_env(clean_env(home)), stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=HANG_GUARD)
        self.assertEqual(probe.returncode, 0, probe)
        with open(trace, encoding="utf-8") as f:
            return unnamed_open(f.readlines())

    def run_in_parallel(self, commands, home, uid=None, rules=None):
        """Runs the commands all at once, in human mode so that an error, the
        lock-busy one included, comes on stderr; `rules` makes the
        environment of another file system's rules (nfs_env). A run that gave
        up waiting for the lock is started again, so that the verdict never
        depends on the machine's speed: every run must succeed."""
        env = rules(clean_env(home)) if rules else clean_env(home)

        failures, retried = [], 0
        for _ in range(50):
            runs = [(args, subprocess.Popen([TORV_BIN, "--output", "human", *args], env=env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE, preexec_fn=as_user(uid)))
                    for args in commands]
            outcomes = [(args, run.wait(timeout=HANG_GUARD), run.stderr.read()) for args, run in runs]
            for _, run in runs:
                run.stderr.close()
            commands = [args for args, status, err in outcomes if status == 2 and LOCK_BUSY.encode() in err]
            failures += [(status, err) for _, status, err in outcomes if status != 0 and LOCK_BUSY.encode() not in err]
            retried += len(commands)
            if not commands:
                break
        self.assertEqual((failures, commands), ([], []), f"{retried} runs retried")


class ConfigLockTest(unittest.TestCase):
    """The lock that serialises logins and logouts: a flock on the config's
    final file, which only those who may read that file can take, and which
    leaves nothing on disk."""

    def test_a_held_lock_fails_the_writers_after_a_short_wait(self):
        # (how the config path reaches its file, the directory that holds the file)
        layouts = {
            "the config itself": lambda home: os.path.dirname(config_path(home)),
            "a link into another directory": lambda home: os.path.join(home, "dotfiles"),
        }
        stored = json.dumps({"profiles": {"default": {"auth": {"access_token": "old-token"}}}})
        runs, holders = [], []
        try:
            for name, directory_of in layouts.items():
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                directory = directory_of(home)
                os.makedirs(directory, exist_ok=True)
                os.makedirs(os.path.dirname(config_path(home)), exist_ok=True)
                target = os.path.join(directory, "config.json")
                with open(target, "w", encoding="utf-8") as f:
                    f.write(stored)
                if target != config_path(home):
                    os.symlink(target, config_path(home))
                holders.append(hold_lock(target))
                env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"}
                # (args, whether the run must write and so wait for the lock)
                for args, writes in ((["auth", "login", "--access-token", SECRET], True), (["auth", "logout"], True),
                                     (["--profile", "ghost", "auth", "logout"], False)):
                    process = subprocess.Popen([TORV_BIN, "--output", "human", *args], env=env,
                                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                               stderr=subprocess.PIPE)
                    runs.append((name, args, writes, home, directory, target, process))
            # One deadline for the whole table, started with the last run: a
            # run gives up within a bound far above its short wait, whatever
            # the machine's speed, and a hung row fails with its name.
            deadline = time.monotonic() + GIVE_UP_BOUND
            for name, args, writes, home, directory, target, process in runs:
                with self.subTest(layout=name, args=args):
                    out, err = process.communicate(timeout=max(0.0, deadline - time.monotonic()))
                    if writes:
                        self.assertEqual((process.returncode, out), (2, b""), err)
                        self.assertEqual(err.decode(), f"Failed to write Torvane config at {config_path(home)}: "
                                         f"{LOCK_BUSY} on {target}\n")
                    else:
                        self.assertEqual((process.returncode, normalised(out.decode()), err),
                                         (0, "Logged out.\nOperation ID: auth-logout-ID\n", b""))
                    self.assertEqual(read_file(target), stored)
                    self.assertEqual(os.listdir(directory), ["config.json"])
        finally:
            for holder in holders:
                release(holder)
            for *_, process in runs:
                if process.poll() is None:
                    process.kill()
                    process.communicate()

    def test_a_waiting_run_goes_through_once_the_holder_ends(self):
        # A login waits for the lock (strace shows its first refused try),
        # and the holder ends a second later, well inside the wait.
        self.assertIsNotNone(STRACE, "strace is needed (scripts/setup installs it)")

        def killed_holder(home):
            holder = hold_lock(config_path(home))
            return lambda: release(holder)

        def stopped_holder(home):
            login = stopped_login(home, "holder", "HOLDER", os.path.join(home, "holder-trace"))

            def finish():
                resume_traced(login)
                _, err = login.communicate(timeout=HANG_GUARD)
                self.assertEqual(login.returncode, 0, err)
            return finish
        # (the holder: started on a home, it gives what ends it; the profiles then stored)
        holders = {
            "a holder that is killed": (killed_holder, {"old": "OLD", "waiter": "WAITER"}),
            "a login stopped by a tracer at a file call": (stopped_holder,
                                                          {"old": "OLD", "holder": "HOLDER", "waiter": "WAITER"}),
        }
        for name, (start, stored) in holders.items():
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                os.makedirs(os.path.dirname(config_path(home)))
                with open(config_path(home), "w", encoding="utf-8") as f:
                    json.dump({"profiles": {"old": {"auth": {"access_token": "OLD"}}}}, f)
                end = start(home)
                trace = os.path.join(home, "waiter-trace")
                waiter = subprocess.Popen([STRACE, "-o", trace, "-e", "trace=flock", TORV_BIN, "--output", "human",
                                           "--profile", "waiter", "auth", "login", "--access-token", "WAITER"],
                                          env=traced_env(clean_env(home)), stdin=subprocess.DEVNULL,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    wait_for_text(trace, "= -1 EAGAIN")
                    time.sleep(1)
                finally:
                    end()
                _, err = waiter.communicate(timeout=HANG_GUARD)
                self.assertEqual((waiter.returncode, err), (0, b""))
                profiles = json.loads(read_config(home))["profiles"]
                self.assertEqual({name: p["auth"]["access_token"] for name, p in profiles.items()}, stored)

    @unittest.skipUnless(os.geteuid() == 0, "needs two users")
    def test_another_user_cannot_block_the_owner(self):
        # The owner's config in an open home: another user may lock the home,
        # which holds the file, but not the file, which it may not open.
        other = NOBODY - 1
        home = tempfile.mkdtemp(prefix="torv-auth-home-")
        os.chmod(home, 0o755)
        login = ["--config", "~/.torv.json", "auth", "login", "--access-token", SECRET]
        self.assertEqual(run_unprivileged(login, home).returncode, 0)
        config = os.path.join(home, ".torv.json")
        holders = [hold_lock(home, uid=other, flags="LOCK_SH")]
        try:
            with self.assertRaises(AssertionError):
                hold_lock(config, uid=other)
            logout = run_unprivileged(["--config", "~/.torv.json", "auth", "logout"], home)
            self.assertEqual((logout.returncode, logout.stderr), (0, b""), logout)
            self.assertNotIn(SECRET, read_file(config))
            again = run_unprivileged(login, home)
            self.assertEqual((again.returncode, again.stderr), (0, b""), again)
            self.assertIn(SECRET, read_file(config))
        finally:
            for holder in holders:
                release(holder)

    @unittest.skipUnless(os.geteuid() == 0, "needs two users")
    def test_other_users_files_beside_the_config_are_left_alone(self):
        # Another user's files under the names the owner's writers use, in
        # directories others may write: a login killed just before it moves
        # its new file in leaves it under the next free copy name, the
        # owner's logout removes that copy and, like the login after it, goes
        # through at once; the other user's files stay as they are, and no
        # run lists the directory.
        other = NOBODY - 1
        copy = ".torv-config-" + fnv1a_hex("a.json") + ".tmp"

        def link_to_an_owners_file(path, home):
            target = os.path.join(home, "notes.json")
            with open(target, "w", encoding="utf-8") as f:
                f.write("{}")
            os.symlink(target, path)
        # (the directory's mode and group)
        directories = {
            "a sticky directory open to all": (0o1777, 0),
            "a group project directory": (0o3770, NOBODY),
            "a directory open to all without the sticky bit": (0o777, 0),
        }
        # (the name another user holds, how it is made there)
        planted = {
            "a writer's own name of an ended process": (".torv-config-4000000-1-1.tmp",
                                                        lambda p, _: open(p, "w").close()),
            "the copy name as a file": (copy, lambda p, _: open(p, "w").close()),
            "the copy name as a link to the config": (copy, lambda p, _: os.symlink("a.json", p)),
            "the copy name as a link to another file of the owner's": (copy, link_to_an_owners_file),
            "the copy name as a FIFO": (copy, lambda p, _: os.mkfifo(p)),
            "the copy name as a directory": (copy, lambda p, _: os.mkdir(p)),
        }
        for (where, (mode, group)), (what, (name, make)) in itertools.product(directories.items(), planted.items()):
            with self.subTest(directory=where, file=what):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                shared = tempfile.mkdtemp(prefix="torv-auth-shared-")
                os.chown(shared, 0, group)
                os.chmod(shared, mode)
                config = os.path.join(shared, "a.json")
                login = ["--config", config, "auth", "login", "--access-token", SECRET]
                self.assertEqual(run_unprivileged(login, home).returncode, 0)
                held = os.path.join(shared, name)
                make(held, home)
                os.lchown(held, other, other)
                before = os.lstat(held)
                killed = run_unprivileged(login, home, prefix=[STRACE, "-o", os.path.join(home, "kill-trace"),
                                                               "-e", "inject=rename:signal=SIGKILL:when=1"])
                self.assertEqual(killed.returncode, -signal.SIGKILL, killed)
                self.assertEqual(len(os.listdir(shared)), 3, "the killed login left no copy")
                trace = os.path.join(home, "trace")
                logout = run_unprivileged(["--config", config, "auth", "logout"], home,
                                          prefix=[STRACE, "-f", "-o", trace, "-e", "trace=getdents64,getdents"])
                self.assertEqual((logout.returncode, logout.stderr), (0, b""), logout)
                self.assertNotIn(SECRET, read_file(config))
                again = run_unprivileged(login, home)
                self.assertEqual((again.returncode, again.stderr), (0, b""), again)
                self.assertIn(SECRET, read_file(config))
                after = os.lstat(held)
                self.assertEqual((after.st_ino, after.st_uid, after.st_mode, after.st_size),
                                 (before.st_ino, before.st_uid, before.st_mode, before.st_size))
                self.assertEqual(sorted(os.listdir(shared)), sorted(["a.json", name]))
                with open(trace, encoding="utf-8") as f:
                    self.assertNotIn("getdents", f.read())

    @unittest.skipUnless(os.geteuid() == 0, "needs two users")
    def test_only_the_users_own_config_is_opened_for_writing(self):
        # The lock on the user's own config goes through a descriptor open
        # for writing (NFS needs it); no other config is opened so, also where
        # the user may write it. Each run reads and locks, then fails or
        # writes through a new file; none opens the config for writing.
        other = NOBODY - 1
        stored = json.dumps({"profiles": {"default": {"auth": {"access_token": "old-token"}}}})

        def file_of(owner):
            def make(path):
                with open(path, "w", encoding="utf-8") as f:
                    f.write(stored)
                os.chown(path, owner, owner)
                os.chmod(path, 0o666)
            return make
        # (how the config is made, whether the user's own lock opens it for writing)
        cases = {
            "the user's own file": (file_of(NOBODY), True),
            "another user's file open to all": (file_of(other), False),
            "a device": (lambda path: os.symlink("/dev/null", path), False),
        }
        for name, (make, own) in cases.items():
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                directory = tempfile.mkdtemp(prefix="torv-auth-shared-")
                os.chmod(directory, 0o777)
                path = os.path.join(directory, "a.json")
                make(path)
                trace = os.path.join(home, "trace")
                run_unprivileged(["--config", path, "auth", "logout"], home,
                                 prefix=[STRACE, "-o", trace, "-e", "trace=openat"])
                with open(trace, encoding="utf-8") as f:
                    writable = [line for line in f if re.search(r"O_WRONLY|O_RDWR", line) and "O_TMPFILE" not in line
                                and "O_CREAT" not in line]
                self.assertEqual(len(writable), 1 if own else 0, writable)
                if own:
                    self.assertRegex(writable[0], r'^openat\(AT_FDCWD, "/proc/self/fd/\d+", O_WRONLY\|')

    def test_logout_with_nothing_to_remove_needs_no_write_access(self):
        no_auth = json.dumps({"profiles": {"default": {"velt_id": "v"}}})
        with_auth = json.dumps({"profiles": {"default": {"auth": {"access_token": "old-token"}}}})
        # (config path, relative to HOME unless absolute; the file it links to, if any; its text; extra
        # arguments). Every directory on the way is read-only to the client.
        cases = {
            "a missing config in /sys": ("/sys/kernel/config.json", None, None, []),
            "a config in a read-only directory": ("cfg/config.json", None, no_auth, []),
            "a config linked into a read-only store": ("cfg/config.json", "store/torv.json", no_auth, []),
            "a profile that does not exist": ("cfg/config.json", None, with_auth, ["--profile", "ghost"]),
        }
        for name, (path, link_to, text, args) in cases.items():
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                path = os.path.join(home, path)
                written = os.path.join(home, link_to) if link_to else path
                directories = {os.path.dirname(path), os.path.dirname(written)}
                if text is not None:
                    for directory in directories:
                        os.makedirs(directory, exist_ok=True)
                    with open(written, "w", encoding="utf-8") as f:
                        f.write(text)
                    if link_to:
                        os.symlink(written, path)
                run = run_unprivileged(["--config", path, *args, "auth", "logout"], home,
                                       read_only=[d for d in directories if d.startswith(home)])
                self.assertEqual((run.returncode, normalised(run.stdout.decode()), run.stderr),
                                 (0, "Logged out.\nOperation ID: auth-logout-ID\n", b""), run)
                if text is not None:
                    self.assertEqual(read_file(written), text)
                    self.assertEqual(os.listdir(os.path.dirname(written)), [os.path.basename(written)])

    def test_nothing_is_left_beside_the_config(self):
        # (the config's name in its directory, its text, or a directory in its place,
        # the umask, the runs and their exit statuses)
        login = ["auth", "login", "--access-token", SECRET]
        cases = {
            "a umask that takes the owner's write": ("config.json", None, 0o277, [(login, 0), (login, 0),
                                                                                 (["auth", "logout"], 0)]),
            "a 255-byte name": ("c" * 250 + ".json", None, 0o022, [(login, 0), (["auth", "logout"], 0)]),
            "a failed login": ("config.json", "{broken", 0o022, [(login, 2)]),
            "a directory as the config": ("config.json", os.sep, 0o022, [(login, 2)]),
        }
        for name, (file_name, text, umask, runs) in cases.items():
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="torv-auth-home-")
                directory = os.path.join(home, "cfg")
                os.makedirs(directory)
                path = os.path.join(directory, file_name)
                if text == os.sep:
                    os.makedirs(path)
                elif text is not None:
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
                for args, expected in runs:
                    run = run_unprivileged(["--config", path, *args], home, umask=umask)
                    self.assertEqual(run.returncode, expected, run)
                    self.assertEqual(os.listdir(directory), [file_name])
                if text is None:
                    self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
                    self.assertNotIn(SECRET, read_file(path))

if __name__ == "__main__":
    unittest.main()
