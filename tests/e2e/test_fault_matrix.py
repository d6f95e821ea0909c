"""The fault matrix: what the network, the service, the terminal and the disk
can do to one invocation, as one table against the fake service.

In every row: the right message and exit status in human and json mode, the
configuration file unchanged unless the row is a successful write, and
neither the token in use, nor the stored one, nor a proxy password on
standard output, standard error or in the error object. A row that ends at
the client's request time-out runs no longer than that time-out (30 s) and a
margin: the client's own bound. No other row's time is checked: how long it
takes (a local read, a large reply, a busy machine) is no bound of the
client's, so it is only stopped if it hangs (HANG_GUARD). The rows run side
by side, so the slow ones (time-outs) cost the whole table about one
time-out.

Rows that need a service command use `torv tasks list`; the rows of a failed
write use `torv auth login`.
"""

import base64
import itertools
import json
import os
import re
import resource
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

from harness import (HANG_GUARD, TORV_BIN, FakeService, clean_env, nfs_env, run_torv, torv_env, traced_env,
                     unnamed_open)

REQUEST_TIMEOUT = 30
MARGIN = 10  # process start, TLS set-up, sanitizer builds on a busy machine
TOKEN = "tok-FAULT-7f3a9c"
STORED_TOKEN = "tok-STORED-51e2d8"
OLD_CONFIG = json.dumps({
    "version": 1,
    "active_profile": "default",
    "profiles": {"default": {"auth": {"access_token": STORED_TOKEN, "token_type": "Bearer"}, "velt_id": "v"}},
}, indent=2).encode()
PROXY_PASSWORD = "pxy-PASSWORD-93c1"
SECRETS = (TOKEN.encode(), STORED_TOKEN.encode(), PROXY_PASSWORD.encode())

SEND_FAILED = r"HTTP request failed: .+"
READ_FAILED = r"Failed to read HTTP response: .+"
NOT_JSON = re.escape("Backend returned a non-JSON status response.")
TOO_LARGE = re.escape("Failed to read HTTP response: the reply is larger than 256 MiB")
READ_BOUND = 256 << 20  # of a reply, and of a local source without a size
MEMORY_LEFT = 400 << 20  # address space: enough to start and send, too little for a 200 MiB reply


# A plain GET command without a fallback path.
GET_COMMAND = ["tasks", "list"]
# A sanitizer build reserves terabytes of address space: no RLIMIT_AS row for
# it, nor the 256 MiB replies: on a busy machine its client can take most of
# the 30 s time-out to read one, so that the refusal comes before the time-out
# would rest on its speed. There the reply bound is reached by a unit test
# whose client waits far longer, the read bound by the local read
# (--config /dev/zero), and the growth to the bound by the unit tests.
with open(TORV_BIN, "rb") as binary:
    IS_SANITIZED = b"__asan_init" in binary.read()


def _can_mount_tmpfs() -> bool:
    if os.geteuid() != 0 or not shutil.which("mount"):
        return False
    target = tempfile.mkdtemp(prefix="torv-mount-probe-")
    try:
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", target],
                          capture_output=True).returncode != 0:
            return False
        subprocess.run(["umount", target], capture_output=True)
        return True
    finally:
        os.rmdir(target)


CAN_MOUNT = _can_mount_tmpfs()


def free_port() -> int:
    """A loopback port with nothing listening on it."""
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


@dataclass
class Outcome:
    """One run of the binary and what the row expects of it."""
    mode: str  # "human" or "json"
    stdout: bytes
    stderr: bytes
    status: int
    elapsed: float
    config_before: bytes | None = None
    config_after: bytes | None = None
    config_path: str | None = None
    extra: object = None  # what a row's own checks look at


@dataclass
class Row:
    name: str
    exit: int
    message: str | None = None  # full match of the error message; None for a success
    http_status: int | None = None
    details: object = None
    json_stdout: bytes | None = None  # exact json-mode output of a success
    run: object = None  # callable(mode) -> Outcome
    plain_build_only: bool = False  # left out for sanitizer builds
    modes: tuple = ("human", "json")
    heavy: bool = False  # moves hundreds of MiB
    times_out: bool = False  # ends at the client's request time-out, which bounds its time
    config_changes: bool = False
    extra_checks: list = field(default_factory=list)


def run_with_service(args, *, service_kwargs=None, env_extra=None, velt="v", after=None, measure=False,
                     address_space=None):
    """A runner: the command against a fresh fake service, with the old config on disk.
    With measure=True the outcome's extra is the peak resident size in bytes;
    address_space limits the client's (RLIMIT_AS) to that many bytes."""
    def run(mode):
        with FakeService(**(service_kwargs or {})) as service:
            env = torv_env(service, token=TOKEN, velt=velt)
            env.update(env_extra(service) if callable(env_extra) else env_extra or {})
            if measure or address_space:
                outcome = measured_run(["--output", mode, *args], env, address_space)
            else:
                outcome = timed_run(["--output", mode, *args], env)
            if after:
                after(service, outcome)
            return outcome
    return run


def timed_run(args, env, home=None, config_path=None):
    home = home or tempfile.mkdtemp(prefix="torv-fault-home-")
    if config_path is None:
        config_path = os.path.join(home, ".config", "torvane", "config.json")
        os.makedirs(os.path.dirname(config_path), exist_ok=True)
        with open(config_path, "wb") as out:
            out.write(OLD_CONFIG)
    before = read_bytes(config_path)
    start = time.monotonic()
    run = run_torv(args, env={"TORV_CONFIG": config_path, **env}, home=home)
    elapsed = time.monotonic() - start
    return Outcome("human" if "human" in args else "json", run.stdout, run.stderr, run.status, elapsed,
                   before, read_bytes(config_path), config_path)


def measured_run(args, env, address_space=None):
    """As timed_run, with the child's own peak resident size (wait4) in `extra`."""
    home = tempfile.mkdtemp(prefix="torv-fault-home-")
    config_path = write_old_config(os.path.join(home, ".config", "torvane"))
    before = read_bytes(config_path)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.monotonic()
        limit = (lambda: resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))) \
            if address_space else None
        torv = subprocess.Popen([TORV_BIN, *args], env=clean_env(home, {"TORV_CONFIG": config_path, **env}),
                                stdin=subprocess.DEVNULL, stdout=out, stderr=err, preexec_fn=limit)
        # Reaped here, not by Popen, so that its resource usage can be read.
        pid, status, usage = os.wait4(torv.pid, os.WNOHANG)
        while pid == 0:
            if time.monotonic() - start > HANG_GUARD:
                torv.kill()
            time.sleep(0.02)
            pid, status, usage = os.wait4(torv.pid, os.WNOHANG)
        torv.returncode = os.waitstatus_to_exitcode(status)
        elapsed = time.monotonic() - start
        out.seek(0)
        err.seek(0)
        outcome = Outcome("human" if "human" in args else "json", out.read(), err.read(), torv.returncode,
                          elapsed, before, read_bytes(config_path), config_path)
    outcome.extra = usage.ru_maxrss * 1024
    return outcome


def bounded_read_check(case, outcome):
    # What is held stays near the bound (the string's growth doubles, the
    # sanitizer build keeps freed blocks a while). That reading stops at the
    # bound and not at the time-out shows in the message; how fast it gets
    # there depends on the machine's load, so it is not timed here.
    case.assertLess(outcome.extra, 4 * READ_BOUND, "the read was not bounded in memory")


def read_bytes(path):
    try:
        with open(path, "rb") as source:
            return source.read()
    except OSError:
        return None


def refused_run(mode):
    env = {"TORV_API_URL": f"http://127.0.0.1:{free_port()}", "TORV_TOKEN": TOKEN, "TORV_VELT_ID": "v"}
    return timed_run(["--output", mode, *GET_COMMAND], env)


def proxy_run(tls):
    def run(mode):
        with FakeService(tls=tls, script=[{"body_json": {"tasks": []}}]) as target, \
                FakeService(extra_args=["--proxy-refuse"]) as proxy:
            env = torv_env(target, token=TOKEN, velt="v")
            env.update({"http_proxy": proxy.url, "https_proxy": proxy.url, "HTTPS_PROXY": proxy.url})
            return timed_run(["--output", mode, *GET_COMMAND], env)
    return run


def redirect_count_check(case, outcome):
    case.assertLess(outcome.extra, 60, "the client follows redirects without a limit")


def record_request_count(service, outcome):
    outcome.extra = len(service.requests())


def closed_stdout_run(args, service_kwargs=None):
    """The command with its standard output read by `head -c1`, which exits at once."""
    def run(mode):
        with FakeService(**(service_kwargs or {})) as service:
            home = tempfile.mkdtemp(prefix="torv-fault-home-")
            env = clean_env(home, torv_env(service, token=TOKEN, velt="v"))
            start = time.monotonic()
            torv = subprocess.Popen([TORV_BIN, "--output", mode, *args], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            head = subprocess.Popen(["head", "-c1"], stdin=torv.stdout, stdout=subprocess.PIPE)
            torv.stdout.close()
            head_out = head.communicate(timeout=HANG_GUARD)[0]
            try:
                err = torv.communicate(timeout=HANG_GUARD)[1]
            except subprocess.TimeoutExpired:
                torv.kill()
                err = torv.communicate()[1]
                return Outcome(mode, head_out, err + b"\n[hung]", -999, time.monotonic() - start)
            return Outcome(mode, head_out, err, torv.returncode, time.monotonic() - start)
    return run


def unreadable_stdout_run(mode):
    """`version` writing into a pipe whose reading end is already closed."""
    home = tempfile.mkdtemp(prefix="torv-fault-home-")
    read_end, write_end = os.pipe()
    os.close(read_end)
    start = time.monotonic()
    try:
        done = subprocess.run([TORV_BIN, "--output", mode, "version"], env=clean_env(home, {}),
                              stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.PIPE,
                              timeout=HANG_GUARD)
    finally:
        os.close(write_end)
    return Outcome(mode, b"", done.stderr, done.returncode, time.monotonic() - start)


class Mount:
    """A small tmpfs of our own, unmounted on exit."""

    def __init__(self, size="64k"):
        self.path = tempfile.mkdtemp(prefix="torv-fault-fs-")
        self.size = size

    def __enter__(self):
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={self.size},mode=0755", "tmpfs", self.path],
                       check=True, capture_output=True)
        return self

    def remount_read_only(self):
        subprocess.run(["mount", "-o", "remount,ro", self.path], check=True, capture_output=True)

    def __exit__(self, *exc):
        subprocess.run(["umount", "-l", self.path], capture_output=True)
        os.rmdir(self.path)


LOGIN = ["auth", "login", "--access-token", TOKEN]


def write_old_config(directory) -> str:
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "config.json")
    with open(path, "wb") as out:
        out.write(OLD_CONFIG)
    os.chmod(path, 0o600)
    return path


def login_run(home, path, mode):
    return timed_run(["--output", mode, *LOGIN], {}, home=home, config_path=path)


def read_only_dir_run(mode):
    home = tempfile.mkdtemp(prefix="torv-fault-home-")
    if CAN_MOUNT:  # root writes through permission bits: make the file system refuse instead
        with Mount() as fs:
            path = write_old_config(os.path.join(fs.path, "torvane"))
            fs.remount_read_only()
            return login_run(home, path, mode)
    directory = os.path.join(home, ".config", "torvane")
    path = write_old_config(directory)
    os.chmod(directory, 0o555)
    try:
        return login_run(home, path, mode)
    finally:
        os.chmod(directory, 0o755)


def full_disk_run(mode):
    home = tempfile.mkdtemp(prefix="torv-fault-home-")
    if CAN_MOUNT:
        with Mount() as fs:
            path = write_old_config(os.path.join(fs.path, "torvane"))
            fill_file_system(os.path.join(fs.path, "filler"))
            return login_run(home, path, mode)
    # No tmpfs to fill: a file system that refuses to create the file.
    return login_run(home, "/proc/self/torv-config.json", mode)


def fill_file_system(path):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT, 0o600)
    try:
        while os.write(fd, b"\0" * 4096) > 0:
            pass
    except OSError:  # ENOSPC: full
        pass
    finally:
        os.close(fd)


def write_failed(path_pattern=".+"):
    return rf"Failed to (write Torvane config at|create Torvane config directory) {path_pattern}: .+"


def stall_script(fault):
    return [{"fault": fault, "body_json": {"tasks": [{"id": "T-1", "title": "x" * 64}]}}]


ROWS = [
    # Rows that move 256 MiB run one after the other, beside the rest; those
    # whose path does not depend on the mode run in one mode.
    Row("an endless reply", 1, TOO_LARGE, extra_checks=[bounded_read_check], heavy=True, plain_build_only=True,
        run=run_with_service(GET_COMMAND, measure=True, service_kwargs={
            "script": [{"fault": "endless", "body_repeat": "x" * 1024}]})),
    Row("a gzip transfer-encoded bomb (400 KB on the wire, 300 MiB decoded)", 1, TOO_LARGE, modes=("json",), heavy=True,
        plain_build_only=True, extra_checks=[bounded_read_check],
        run=run_with_service(GET_COMMAND, measure=True, service_kwargs={
            "script": [{"transfer_encoding": "gzip", "size": 300 << 20, "body_repeat": " "}]})),
    Row("a reply within the bound but past the memory left (RLIMIT_AS)", 1,
        r"(Failed to read HTTP response: not enough memory for the reply|Out of memory\.)", plain_build_only=True,
        modes=("json",), heavy=True, run=run_with_service(GET_COMMAND, address_space=MEMORY_LEFT, service_kwargs={
            "script": [{"size": 200 << 20, "body_repeat": "x" * 1024}]})),
    Row("--config /dev/zero", 2, re.escape("Failed to read Torvane config at /dev/zero: the file is larger than 256 MiB"),
        modes=("human",), extra_checks=[bounded_read_check], heavy=True,
        run=run_with_service(["--config", "/dev/zero", *(GET_COMMAND or [])], measure=True)),
    # Then the slow rows: they wait for the request time-out.
    Row("a server that never answers", 1, SEND_FAILED, times_out=True,
        run=run_with_service(GET_COMMAND, service_kwargs={"script": [{"fault": "stall"}]})),
    Row("a server that stalls mid-body", 1, READ_FAILED, times_out=True,
        run=run_with_service(GET_COMMAND, service_kwargs={"script": stall_script("stall_body")})),
    Row("connection refused", 1, SEND_FAILED, run=refused_run),
    Row("a server that closes mid-body", 1, READ_FAILED,
        run=run_with_service(GET_COMMAND, service_kwargs={"script": stall_script("close_mid_body")})),
    Row("a server that closes without answering", 1, SEND_FAILED,
        run=run_with_service(GET_COMMAND, service_kwargs={"script": [{"fault": "close"}]})),
    Row("a reply of 50 MB", 1, NOT_JSON, http_status=200,
        run=run_with_service(GET_COMMAND, service_kwargs={"script": [{"size": 50 << 20, "body_repeat": "x" * 1024}]})),
    Row("a reply nested 100,000 deep", 1, NOT_JSON, http_status=200,
        run=run_with_service(GET_COMMAND, service_kwargs={"script": [{"body": "[" * 100_000 + "]" * 100_000}]})),
    Row("an error reply nested 100,000 deep", 1, "HTTP 500", http_status=500,
        run=run_with_service(GET_COMMAND, service_kwargs={
            "script": [{"status": 500, "body": '{"detail":' + "[" * 100_000 + "]" * 100_000 + "}"}]})),
    Row("invalid UTF-8 in a reply", 0, json_stdout='{"tasks":[{"title":"\ufffd\ufffdA"}]}\n'.encode(),
        run=run_with_service(GET_COMMAND, service_kwargs={
            "script": [{"body_b64": base64.b64encode(b'{"tasks":[{"title":"\xff\xfeA"}]}').decode()}]})),
    Row("invalid UTF-8 in an error reply", 1, "bad \ufffd", http_status=400, details={"detail": "bad \ufffd"},
        run=run_with_service(GET_COMMAND, service_kwargs={
            "script": [{"status": 400, "body_b64": base64.b64encode(b'{"detail":"bad \xc3"}').decode()}]})),
    Row("an expired certificate", 1, SEND_FAILED,
        run=run_with_service(GET_COMMAND, service_kwargs={"tls": True, "extra_args": ["--expired"],
                                                    "script": [{"body_json": {"tasks": []}}]})),
    Row("an untrusted certificate", 1, SEND_FAILED,
        run=run_with_service(GET_COMMAND, service_kwargs={"tls": True, "extra_args": ["--untrusted"],
                                                    "script": [{"body_json": {"tasks": []}}]})),
    Row("a redirect loop", 1, SEND_FAILED,
        run=run_with_service(GET_COMMAND, after=record_request_count, service_kwargs={
            "script": [{"fault": "redirect", "location": "/api/cli/tasks"}]}),
        extra_checks=[redirect_count_check]),
    Row("a proxy that refuses (plain HTTP)", 1, "HTTP 403", http_status=403, run=proxy_run(tls=False)),
    Row("a malformed proxy URL with a password", 1,
        re.escape("HTTP request failed: Unsupported proxy syntax in 'http://127.0.0.1:no-port'"),
        run=run_with_service(GET_COMMAND, env_extra={"http_proxy": f"http://user:{PROXY_PASSWORD}@127.0.0.1:no-port"})),
    Row("a proxy that refuses the tunnel (HTTPS)", 1, SEND_FAILED, run=proxy_run(tls=True)),
    Row("standard output closed early (head -c1)", None, run=closed_stdout_run(GET_COMMAND, {"script": [{
        "body_json": {"tasks": [{"id": f"T-{i}", "title": "t" * 200} for i in range(5000)]}}]})),
    Row("standard output already closed (version)", None, run=unreadable_stdout_run),
    Row("config directory read-only during auth login", 2, write_failed(), run=read_only_dir_run),
    Row("disk full during auth login", 2, write_failed(), run=full_disk_run),
]


class FaultMatrixTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        jobs = [(row, mode) for row in ROWS if not (row.plain_build_only and IS_SANITIZED) for mode in row.modes]
        # The rows that move hundreds of MiB run one at a time beside the rest:
        # side by side they starve each other of memory bandwidth.
        with ThreadPoolExecutor(max_workers=8) as pool, ThreadPoolExecutor(max_workers=1) as heavy:
            futures = [(row, mode, (heavy if row.heavy else pool).submit(row.run, mode)) for row, mode in jobs]
            cls.outcomes = [(row, mode, future.result()) for row, mode, future in futures]

    def test_fault_matrix(self):
        for row, mode, outcome in self.outcomes:
            with self.subTest(row=row.name, mode=mode):
                self.check_common(row, outcome)
                if row.name.startswith("standard output"):
                    self.check_closed_stdout(outcome)
                elif row.exit == 0:
                    self.check_success(row, mode, outcome)
                else:
                    self.check_error(row, mode, outcome)
                for check in row.extra_checks:
                    check(self, outcome)

    def check_common(self, row, outcome):
        if row.times_out:
            self.assertLessEqual(outcome.elapsed, REQUEST_TIMEOUT + MARGIN, "ran past the time-out")
        self.assertNotIn(b"Sanitizer", outcome.stderr, outcome.stderr[-3000:])
        for secret in SECRETS:
            self.assertNotIn(secret, outcome.stdout)
            self.assertNotIn(secret, outcome.stderr)
        if outcome.config_path is not None and not row.config_changes:
            self.assertEqual(outcome.config_after, outcome.config_before, "the config file changed")

    def check_success(self, row, mode, outcome):
        self.assertEqual((outcome.status, outcome.stderr), (0, b""))
        outcome.stdout.decode("utf-8")  # strict: output is always valid UTF-8
        if mode == "json" and row.json_stdout is not None:
            self.assertEqual(outcome.stdout, row.json_stdout)

    def check_error(self, row, mode, outcome):
        self.assertEqual(outcome.status, row.exit, outcome)
        if mode == "human":
            self.assertEqual(outcome.stdout, b"", outcome)
            text = outcome.stderr.decode("utf-8")
            self.assertTrue(text.endswith("\n"), outcome)
            self.assertRegex(text[:-1], "^" + row.message + "$")
            return
        self.assertEqual(outcome.stderr, b"", outcome)
        text = outcome.stdout.decode("utf-8")
        self.assertEqual(text.count("\n"), 1, outcome)
        self.assertEqual([key for key, _ in json.loads(text, object_pairs_hook=list)],
                         ["error", "status", "details"])
        error = json.loads(text)
        self.assertRegex(error["error"], "^" + row.message + "$")
        self.assertEqual(error["status"], row.http_status)
        self.assertEqual(error["details"], row.details)

    def check_closed_stdout(self, outcome):
        # Nothing is settled but that the process ends by itself, not by a signal.
        self.assertGreaterEqual(outcome.status, 0, outcome)
        self.assertIn(outcome.status, (0, 1), outcome)


STRACE = shutil.which("strace")
# The calls a config write is made of: those that name a file and those that
# take a descriptor.
FILE_CALLS = "%file,%desc"


def traced(command, env, kill_at=None, refuse_unnamed_at=None):
    """`command` run under strace, and the names of the file and descriptor
    calls it made, in order. With `kill_at` = (name, n), strace kills it with
    SIGKILL just before its n-th call of that name; with `refuse_unnamed_at`
    = n, its n-th openat fails as on a file system without unnamed files."""
    inject = [] if kill_at is None else ["-e", f"inject={kill_at[0]}:signal=SIGKILL:when={kill_at[1]}"]
    if refuse_unnamed_at is not None:
        inject += ["-e", f"inject=openat:error=EOPNOTSUPP:when={refuse_unnamed_at}"]
    trace = tempfile.NamedTemporaryFile(prefix="torv-trace-", delete=False)
    trace.close()
    try:
        run = subprocess.run([STRACE, "-qq", "-o", trace.name, "-e", f"trace={FILE_CALLS}", *inject,
                              TORV_BIN, "--json", *command], env=traced_env(env), stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=HANG_GUARD)
        with open(trace.name, encoding="utf-8", errors="replace") as lines:
            return run, [line for line in lines if re.match(r"\w+\(", line)]
    finally:
        os.unlink(trace.name)


def copy_window(calls, named_from_start):
    """The indices of the calls before which a killed run may leave a copy of
    the config beside it: from the call after the one that names a writer's
    complete copy (or, when it is `named_from_start`, creates it) up to the
    one that moves it over the config."""
    naming = ("linkat(", "rename(", "renameat2(", "link(") + (("openat(",) if named_from_start else ())
    names = [i for i, call in enumerate(calls) if call.startswith(naming) and ".torv-config-" in call
             and (not call.startswith("openat(") or "O_CREAT" in call)]
    return range(names[0] + 1, names[-1] + 1) if names else range(0)


def kill_points(calls, first):
    """Each call from index `first` on as (index, (name, n)): the n-th call
    of its name. strace counts the calls of each name apart."""
    seen = {}
    points = []
    for index, call in enumerate(calls):
        name = call[:call.index("(")]
        seen[name] = seen.get(name, 0) + 1
        if index >= first:
            points.append((index, (name, seen[name])))
    return points


class KilledAtEveryStepTest(unittest.TestCase):
    """A login or a logout killed with SIGKILL just before each of its file
    calls in turn, from its first look at the config's directory on: the file
    is the old text or the new one, never anything else; nothing beside it is
    readable by others; a copy of a token beside it is left only by a kill
    between naming a writer's copy and moving it in; and once a logout has
    reported success, no file in the directory holds a token. Where the run
    was to create the config, the next login leaves nothing beside it. No
    step depends on timing: strace stops the run at the call itself."""

    # (the config before the run, the command, the file system: "local", "no unnamed files" (strace
    # refuses the unnamed file) or "NFS" (NFS's rules: exclusive locks need a descriptor open for
    # writing, no unnamed files, no rename flags))
    CASES = {
        "a login over a stored config": (OLD_CONFIG, LOGIN, "local"),
        "a login that creates the config": (None, LOGIN, "local"),
        "a logout": (OLD_CONFIG, ["auth", "logout"], "local"),
        # The logout after it finds no credentials in the old text, only in
        # what the killed login left.
        "a login over a config without credentials": (json.dumps({"profiles": {"default": {}}}).encode(), LOGIN,
                                                      "local"),
        # Its new file is named from the start; the run that comes next
        # removes what a killed writer left.
        "a login that creates the config without unnamed files": (None, LOGIN, "no unnamed files"),
        "a login over a stored config on NFS": (OLD_CONFIG, LOGIN, "NFS"),
    }

    def test_killed_at_every_step(self):
        self.assertIsNotNone(STRACE, "strace is needed (scripts/setup installs it)")
        for name, (old, command, file_system) in self.CASES.items():
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="torv-fault-home-")
                directory = os.path.join(home, "cfg")
                path = os.path.join(directory, "config.json")
                env = clean_env(home, {"TORV_CONFIG": path})
                if file_system == "NFS":
                    env = nfs_env(env)
                self.reset(directory, old)
                refused = unnamed_open(traced(command, env)[1]) if file_system == "no unnamed files" else None
                self.reset(directory, old)
                finished, calls = traced(command, env, refuse_unnamed_at=refused)
                self.assertEqual(finished.returncode, 0, finished)
                new = read_bytes(path)
                first = next(i for i, call in enumerate(calls) if directory in call)
                window = copy_window(calls, named_from_start=file_system != "local")
                # strace injects one fault per call name: with the unnamed
                # file refused, a later openat cannot be a kill point too (an
                # earlier one needs no refusal, as the run ends before it).
                points = [(index, point) for index, point in kill_points(calls, first)
                          if not (refused and point[0] == "openat" and point[1] >= refused)]
                # What runs next: a logout, and where the killed run created
                # the config, a login too, which removes what it left.
                next_runs = [["auth", "logout"]] + ([LOGIN] if old is None else [])
                for (index, point), next_run in itertools.product(points, next_runs):
                    self.reset(directory, old)
                    refuse = None if point[0] == "openat" else refused
                    run, _ = traced(command, env, kill_at=point, refuse_unnamed_at=refuse)
                    self.assertEqual(run.returncode, -signal.SIGKILL, (point, run))
                    self.assertIn(read_bytes(path), (old, new), point)
                    for entry in self.entries(directory):
                        mode = os.stat(os.path.join(directory, entry)).st_mode
                        self.assertEqual(mode & (stat.S_IRWXG | stat.S_IRWXO), 0, (point, entry))
                        if entry != "config.json" and index not in window:
                            held = read_bytes(os.path.join(directory, entry))
                            self.assertFalse([s for s in SECRETS if s in held], (point, entry, held))
                    after = subprocess.run([TORV_BIN, "--json", *next_run], env=env, capture_output=True,
                                           stdin=subprocess.DEVNULL, timeout=HANG_GUARD)
                    self.assertEqual(after.returncode, 0, (point, after))
                    if next_run == LOGIN:
                        self.assertEqual(self.entries(directory), ["config.json"], point)
                        continue
                    for entry in self.entries(directory):
                        held = read_bytes(os.path.join(directory, entry))
                        self.assertFalse([s for s in SECRETS if s in held], (point, entry, held))
                self.assertTrue(points)

    @staticmethod
    def entries(directory):
        return os.listdir(directory) if os.path.isdir(directory) else []

    @staticmethod
    def reset(directory, old):
        shutil.rmtree(directory, ignore_errors=True)
        if old is not None:
            os.makedirs(directory)
            with open(os.path.join(directory, "config.json"), "wb") as out:
                out.write(old)
            os.chmod(os.path.join(directory, "config.json"), 0o600)


if __name__ == "__main__":
    unittest.main()
