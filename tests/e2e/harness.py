"""Helpers for the end-to-end tests: the fake service and running the binary.

    with FakeService(script=[{"path": "/api/cli/tasks", "body_json": {"tasks": []}}]) as service:
        run = run_torv(["tasks", "list"], env=torv_env(service))
        assert run.status == 0
        request = service.requests()[0]

The binary is $TORV_BIN (set by CTest); outside CTest it defaults to build/torv.
"""

from __future__ import annotations

import atexit
import base64
import fcntl
import json
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
from dataclasses import dataclass

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVICE_SCRIPT = os.path.join(SOURCE_DIR, "tests", "fake_service", "fake_service.py")
TORV_BIN = os.environ.get("TORV_BIN") or os.path.join(SOURCE_DIR, "build", "torv")


def _project_version() -> str:
    """The version of CMakeLists.txt's project(), which the binary prints and sends."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as cmake_lists:
        return re.search(r"project\(torv VERSION (\S+)", cmake_lists.read()).group(1)


VERSION = _project_version()

# Passed through the otherwise clean environment: they only steer the
# sanitizer runtime of an instrumented build, never the client.
SANITIZER_VARIABLES = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


def clean_env(home: str, extra: dict | None = None) -> dict:
    """The environment run_torv gives the binary, for runs it cannot make."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"}
    env.update({k: os.environ[k] for k in SANITIZER_VARIABLES if k in os.environ})
    env.update({k: v for k, v in (extra or {}).items() if v is not None})
    return env


def unnamed_open(calls) -> int:
    """n for the n-th openat of the traced `calls`, the one that opens an
    unnamed file (so that strace can refuse it, as a file system without
    unnamed files does)."""
    openats = [call for call in calls if call.startswith("openat(")]
    return next(n for n, call in enumerate(openats, 1) if "O_TMPFILE" in call)


def traced_env(env: dict) -> dict:
    """`env` for a run under strace: LeakSanitizer cannot run under a tracer,
    so a sanitizer build leaves out its leak check there; the others stay."""
    return {**env, "ASAN_OPTIONS": env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}

# The library that makes a run see NFS's rules on this machine's file system
# (tests/nfs_rule): exclusive flocks only through descriptors open for
# writing, no unnamed files, no rename flags.
NFS_RULE = os.environ.get("TORV_NFS_RULE") or os.path.join(SOURCE_DIR, "build", "tests", "libnfs_rule.so")


def nfs_env(env: dict) -> dict:
    """`env` for a run that sees NFS's rules. A sanitizer build lets the
    library be preloaded before its own runtime."""
    return {**env, "LD_PRELOAD": NFS_RULE,
            "ASAN_OPTIONS": env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}

# How long a run of the binary, the service's start-up or any other wait may
# take before the test calls it hung. It is a guard against hangs, not a
# verdict on speed: minutes, far above what the slowest of them takes on a
# sanitizer build of a loaded machine, and below the CTest time-out of every
# end-to-end test (tests/CMakeLists.txt), so that a hang is named by the
# test. Only checks of the client's own request time-out use a tighter bound.
HANG_GUARD = 300

_temp_dirs: list[str] = []


@atexit.register
def _remove_temp_dirs() -> None:
    for path in _temp_dirs:
        shutil.rmtree(path, ignore_errors=True)


def _temp_dir(prefix: str) -> str:
    path = tempfile.mkdtemp(prefix=prefix)
    _temp_dirs.append(path)
    return path


class FakeService:
    """The fake service in a child process, for one `with` block."""

    def __init__(self, tls=False, script=None, demo=False, extra_args=()):
        self.tls, self.demo, self.extra_args = tls, demo, list(extra_args)
        self.state_dir = _temp_dir("torv-service-")
        self.script_path = os.path.join(self.state_dir, "script.json")
        self.set_script(script or [])
        self.process = None
        self.url = self.port = self.ca_file = self.ca_dir = self.log_path = None

    def __enter__(self) -> "FakeService":
        args = [sys.executable, SERVICE_SCRIPT, "--state-dir", self.state_dir, "--script", self.script_path]
        args += (["--tls"] if self.tls else []) + (["--demo"] if self.demo else []) + self.extra_args
        self._stderr = open(os.path.join(self.state_dir, "service.stderr"), "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self._stderr)
        try:
            startup = json.loads(self._startup_line(timeout=HANG_GUARD))
        except BaseException:
            self.__exit__(None, None, None)
            raise
        self.port, self.url = startup["port"], startup["url"]
        self.ca_file, self.ca_dir, self.log_path = startup["ca_file"], startup["ca_dir"], startup["log"]
        return self

    def _startup_line(self, timeout: float) -> bytes:
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        line = self.process.stdout.readline() if ready else b""
        if not line:
            raise RuntimeError(f"fake service did not start: {self.stderr_text()}")
        return line

    def __exit__(self, *exc) -> None:
        if self.process is not None:
            try:
                self.process.stdin.close()
                self.process.wait(timeout=5)
            except (OSError, subprocess.TimeoutExpired):
                self.process.terminate()
                try:
                    self.process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
            self.process.stdout.close()
            self._stderr.close()
            self.process = None

    def set_script(self, rules) -> None:
        """Replaces the script; the service reads it afresh at the next request."""
        staging = self.script_path + ".new"
        with open(staging, "w", encoding="utf-8") as out:
            json.dump(rules, out)
        os.replace(staging, self.script_path)  # a new file: use counts start afresh

    def requests(self) -> list[dict]:
        """The logged requests in arrival order; each also has its body bytes as "body_bytes"."""
        if not self.log_path or not os.path.exists(self.log_path):
            return []
        self._wait_for_log()
        with open(self.log_path, encoding="utf-8") as log:
            entries = sorted((json.loads(line) for line in log if line.strip()), key=lambda e: e["seq"])
        for entry in entries:
            entry["body_bytes"] = _logged_body(entry)
        return entries

    def clear_requests(self) -> None:
        if self.log_path:
            self._wait_for_log()
            open(self.log_path, "w").close()

    def _wait_for_log(self, limit: float = HANG_GUARD) -> None:
        """Waits until every request received so far is in the log. The
        service logs each request just after answering it; the wait is for
        work it does after the client has its answer, so no verdict rests on
        how long that takes."""
        pending = os.path.join(os.path.dirname(self.log_path), "pending")
        deadline = time.monotonic() + limit
        while os.path.isdir(pending) and os.listdir(pending):
            if time.monotonic() > deadline:
                raise RuntimeError(f"fake service has not logged requests {os.listdir(pending)} "
                                   f"in {limit} s: {self.stderr_text()[-2000:]}")
            time.sleep(0.01)

    def stderr_text(self) -> str:
        """What the service wrote on its standard error (its diagnostics)."""
        self._stderr.flush()
        with open(self._stderr.name, encoding="utf-8", errors="replace") as err:
            return err.read()


@dataclass
class Run:
    stdout: bytes
    stderr: bytes
    status: int
    home: str

    @property
    def out(self) -> str:
        return self.stdout.decode("utf-8", "replace")

    @property
    def err(self) -> str:
        return self.stderr.decode("utf-8", "replace")


def _logged_body(entry: dict) -> bytes:
    """The body of a log entry: inline, or in its own file when large."""
    if entry.get("body_file"):
        with open(entry["body_file"], "rb") as source:
            return source.read()
    return base64.b64decode(entry["body_b64"])


def torv_env(service: FakeService, token="tok", velt="velt-1") -> dict:
    """Environment that points the client at `service` (None leaves a value out)."""
    env = {"TORV_API_URL": service.url, "TORV_TOKEN": token, "TORV_VELT_ID": velt}
    if service.tls:
        env["SSL_CERT_FILE"] = service.ca_file
    return {key: value for key, value in env.items() if value is not None}


def run_torv(args, *, env=None, config=None, config_text=None, stdin=None, tty=False,
             home=None, timeout=HANG_GUARD) -> Run:
    """Runs the binary with a clean environment and a fresh HOME.

    args may hold str or bytes (bytes for arguments that are not UTF-8).
    stdin is the bytes to send, or the path (str) of a file to open as
    standard input (a device, say). With tty=True standard output is a terminal (80 columns); what was
    written to it comes back with "\\r\\n" turned into "\\n"."""
    home = home or _temp_dir("torv-home-")
    full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"}
    full_env.update({k: os.environ[k] for k in SANITIZER_VARIABLES if k in os.environ})
    for key, value in (env or {}).items():
        if value is None:
            full_env.pop(key, None)
        else:
            full_env[key] = value
    if config is not None or config_text is not None:
        _write_config(home, config, config_text)
    argv = [TORV_BIN, *args]
    if tty:
        return _run_on_pty(argv, full_env, stdin, timeout, home)
    if isinstance(stdin, str):
        with open(stdin, "rb") as source:
            done = subprocess.run(argv, env=full_env, stdin=source, capture_output=True, timeout=timeout)
    else:
        done = subprocess.run(argv, env=full_env, input=stdin, capture_output=True, timeout=timeout,
                              stdin=None if stdin is not None else subprocess.DEVNULL)
    return Run(done.stdout, done.stderr, done.returncode, home)


def _write_config(home: str, config, config_text) -> None:
    directory = os.path.join(home, ".config", "torvane")
    os.makedirs(directory, exist_ok=True)
    data = json.dumps(config) if config is not None else config_text
    with open(os.path.join(directory, "config.json"), "wb") as out:
        out.write(data.encode("utf-8") if isinstance(data, str) else data)


def _run_on_pty(argv, env, stdin, timeout, home) -> Run:
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    try:
        process = subprocess.Popen(argv, env=env, stdout=slave, stderr=subprocess.PIPE,
                                   stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL)
    finally:
        os.close(slave)
    if stdin is not None:
        try:
            process.stdin.write(stdin)
        except BrokenPipeError:
            pass
        process.stdin.close()
    out, err = bytearray(), bytearray()
    streams = {master: out, process.stderr.fileno(): err}
    deadline = time.monotonic() + timeout
    try:
        while streams:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                process.kill()
                process.wait()
                raise subprocess.TimeoutExpired(argv, timeout, bytes(out), bytes(err))
            ready, _, _ = select.select(list(streams), [], [], remaining)
            for fd in ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:  # EIO: the terminal's last writer has gone
                    data = b""
                if data:
                    streams[fd] += data
                else:
                    del streams[fd]
        status = process.wait(timeout=max(0.1, deadline - time.monotonic()))
    finally:
        os.close(master)
        process.stderr.close()
    return Run(bytes(out).replace(b"\r\n", b"\n"), bytes(err), status, home)
