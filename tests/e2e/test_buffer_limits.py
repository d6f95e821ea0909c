"""Address space of the reply body and of reads from sources without a size.

One row a reply shape or source: the real binary runs under an address-space
limit (RLIMIT_AS) against the fake service. The room the client takes must
follow the bytes that came, never a length the reply announces (false, or one
that HTTP says to ignore) nor the 256 MiB bound; a failure must be the
transfer's own. Rows that read to the bound (a source of exactly 256 MiB is
taken, one byte more is refused) also check that reading stops there, within
320 MiB of peak resident memory. A limit hides room taken in vain (growing
falls back to smaller steps), so the room taken for an ignored length is also
measured without one: the peak address space (VmPeak) of a run, read while it
writes its output, beside that of a peer run without the length. Sanitizer
builds reserve terabytes of address space: there no limit is set, only the
outcome of the small rows is checked, and the rows that read to the bound and
measure address space are left out.
"""

import json
import os
import resource
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TORV_BIN, FakeService, torv_env  # noqa: E402

MIB = 1 << 20
with open(TORV_BIN, "rb") as _binary:
    IS_SANITIZED = b"__asan_init" in _binary.read()

SMALL_SPACE = 100 * MIB  # enough to start, send and read a few MiB
BOUND_SPACE = 512 * MIB  # enough to read to the 256 MiB bound, not to double past it
PARSED_SPACE = 1024 * MIB  # a reply at the bound beside the room its parsed form reserves (twice the body)
PEAK_AT_BOUND = 320 * MIB
READ_BOUND = 256 * MIB  # of a reply, and of a source without a size
HANG_GUARD = 300  # seconds; each row takes a few on an idle machine

LIST_OF_ONES = "[" + ",".join(["1"] * MIB) + "]"  # 2 MiB
SHORT_LIST = "[" + ",".join(["1"] * 49) + "]"  # 99 bytes
FALSE_LENGTH = 200 * MIB


def chunked(body: str, piece: int = 1 << 16) -> str:
    """`body` in the chunked transfer coding, closed by its last chunk."""
    parts = [f"{len(body[i:i + piece]):x}\r\n{body[i:i + piece]}\r\n" for i in range(0, len(body), piece)]
    return "".join(parts) + "0\r\n\r\n"


@dataclass
class Row:
    name: str
    args: list
    exit: int
    script: list | None = None  # the fake service's rules; None: no request is answered
    stdin: str | None = None  # a path opened as standard input
    stdin_size: int | None = None  # standard input a pipe: a JSON object padded to this many bytes
    output: str | None = None  # the exact JSON output of a success
    error: str | None = None  # the exact error text of a failure
    space: int = SMALL_SPACE
    to_bound: bool = False  # reads to the 256 MiB bound: peak checked, left out on sanitizer builds


ROWS = [
    Row("a 2 MiB chunked reply", ["projects", "list"], 0, output=LIST_OF_ONES,
        script=[{"headers": [["Transfer-Encoding", "chunked"]], "no_length": True, "body": chunked(LIST_OF_ONES)}]),
    Row("a 2 MiB reply read to the close", ["projects", "list"], 0, output=LIST_OF_ONES,
        script=[{"no_length": True, "body": LIST_OF_ONES}]),
    Row("a 99-byte chunked reply that also announces 200 MiB", ["projects", "list"], 0, output=SHORT_LIST,
        script=[{"headers": [["Transfer-Encoding", "chunked"], ["Content-Length", str(FALSE_LENGTH)]],
                 "no_length": True, "body": chunked(SHORT_LIST)}]),
    Row("a false Content-Length, then the close", ["projects", "list"], 1,
        error="Failed to read HTTP response: transfer closed with "
              f"{FALSE_LENGTH - len(LIST_OF_ONES)} bytes remaining to read",
        script=[{"headers": [["Content-Length", str(FALSE_LENGTH)]], "body": LIST_OF_ONES}]),
    Row("an endless body", ["projects", "list"], 1, space=BOUND_SPACE, to_bound=True,
        error="Failed to read HTTP response: the reply is larger than 256 MiB",
        script=[{"fault": "endless", "body_repeat": "[1," * 256}]),
    # At the bound: taken whole (then refused as not JSON), and one byte past it.
    Row("a reply of exactly 256 MiB", ["projects", "list"], 1, space=PARSED_SPACE, to_bound=True,
        error="Backend returned a non-JSON status response.",
        script=[{"size": READ_BOUND, "body_repeat": "x" * 1024}]),
    Row("a reply of 256 MiB and a byte, read to the close", ["projects", "list"], 1, space=BOUND_SPACE, to_bound=True,
        error="Failed to read HTTP response: the reply is larger than 256 MiB",
        script=[{"size": READ_BOUND + 1, "body_repeat": "x" * 1024, "no_length": True}]),
    Row("a config of exactly 256 MiB through a pipe", ["--config", "/dev/stdin", "auth", "status"], 0,
        stdin_size=READ_BOUND, space=BOUND_SPACE, to_bound=True),
    Row("a config of 256 MiB and a byte through a pipe", ["--config", "/dev/stdin", "auth", "status"], 2,
        stdin_size=READ_BOUND + 1, space=BOUND_SPACE, to_bound=True,
        error="Failed to read Torvane config at /dev/stdin: the file is larger than 256 MiB"),
    Row("--config /dev/zero", ["--config", "/dev/zero", "projects", "list"], 2, space=BOUND_SPACE, to_bound=True,
        error="Failed to read Torvane config at /dev/zero: the file is larger than 256 MiB"),
    Row("an endless standard input", ["task-assertions", "bulk-review", "--stdin"], 2, stdin="/dev/zero",
        space=BOUND_SPACE, to_bound=True, error="Failed to read stdin: the input is larger than 256 MiB"),
]


def run_env(service):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": tempfile.mkdtemp(prefix="torv-buffer-home-"),
           "LANG": "C.UTF-8", **torv_env(service)}
    env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})
    return env


def write_padded_object(pipe, size):
    """`size` bytes of one JSON object padded with spaces into `pipe`, until the reader goes away."""
    block = b" " * (1 << 20)
    left = size - 2
    try:
        pipe.write(b"{")
        while left > 0:
            left -= pipe.write(block[:min(left, len(block))])
        pipe.write(b"}")
    except BrokenPipeError:  # a reader that stops at its bound
        pass
    finally:
        pipe.close()


def run_limited(row, service):
    """The row's command under its address-space limit; (exit status, stdout, stderr, peak resident bytes)."""
    space = None if IS_SANITIZED else row.space
    limit = (lambda: resource.setrlimit(resource.RLIMIT_AS, (space, space))) if space else None
    with open(row.stdin or os.devnull, "rb") as stdin, tempfile.TemporaryFile() as out, \
            tempfile.TemporaryFile() as err:
        piped = row.stdin_size is not None
        child = subprocess.Popen([TORV_BIN, "--output", "json", *row.args], env=run_env(service),
                                 stdin=subprocess.PIPE if piped else stdin, stdout=out, stderr=err, preexec_fn=limit,
                                 bufsize=0)
        writer = threading.Thread(target=write_padded_object, args=(child.stdin, row.stdin_size), daemon=True)
        if piped:
            writer.start()
        # Reaped here, not by Popen, so that its resource usage can be read.
        deadline = time.monotonic() + HANG_GUARD
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        while pid == 0:
            if time.monotonic() > deadline:
                child.kill()
            time.sleep(0.02)
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        child.returncode = os.waitstatus_to_exitcode(status)
        if piped:
            writer.join(HANG_GUARD)
        out.seek(0)
        err.seek(0)
        return child.returncode, out.read(), err.read(), usage.ru_maxrss * 1024


def peak_address_space(service, script):
    """(VmPeak, stdout) of `projects list` against `script`, without a limit. The peak is read once the
    output has begun: the reply has then been taken whole, and the run waits, its output filling the pipe,
    until the rest is read."""
    service.set_script(script)
    child = subprocess.Popen([TORV_BIN, "--output", "json", "projects", "list"], env=run_env(service),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    guard = threading.Timer(HANG_GUARD, child.kill)
    guard.start()
    try:
        output = child.stdout.read(1)
        with open(f"/proc/{child.pid}/status") as status:
            peak = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmPeak:"))
        output += child.stdout.read()
    finally:
        child.stdout.close()
        child.wait()
        guard.cancel()
    return peak, output


class BufferLimitsTest(unittest.TestCase):
    def test_rows(self):
        with FakeService() as service:
            for row in ROWS:
                if IS_SANITIZED and row.to_bound:
                    continue
                service.set_script(row.script or [])
                status, out, err, peak = run_limited(row, service)
                with self.subTest(row=row.name):
                    self.assertEqual(status, row.exit, (out + err)[-2000:])
                    if row.output is not None:
                        self.assertEqual(json.loads(out), json.loads(row.output))
                    if row.error is not None:
                        self.assertEqual(json.loads(out or err)["error"], row.error)
                    if row.to_bound:
                        self.assertLess(peak, PEAK_AT_BOUND)
                print(f"{row.name}: peak {peak / MIB:.0f} MiB", file=sys.stderr)


    @unittest.skipIf(IS_SANITIZED, "a sanitizer build's reserved shadow memory is no measure of the client's")
    def test_a_length_that_http_ignores_takes_no_room(self):
        # Under a limit the room for the length cannot be had and growing falls back: none is set here.
        body = chunked(LIST_OF_ONES)
        peer = [{"headers": [["Transfer-Encoding", "chunked"]], "no_length": True, "body": body}]
        announced = [{"headers": [["Transfer-Encoding", "chunked"], ["Content-Length", str(FALSE_LENGTH)]],
                      "no_length": True, "body": body}]
        with FakeService() as service:
            peer_peak, peer_output = peak_address_space(service, peer)
            peak, output = peak_address_space(service, announced)
        self.assertEqual(json.loads(peer_output), json.loads(LIST_OF_ONES))
        self.assertEqual(output, peer_output)
        print(f"a 2 MiB chunked reply: address space {peer_peak / MIB:.0f} MiB; announcing "
              f"{FALSE_LENGTH // MIB} MiB: {peak / MIB:.0f} MiB", file=sys.stderr)
        self.assertLess(peak - peer_peak, FALSE_LENGTH // 2)


if __name__ == "__main__":
    unittest.main()
