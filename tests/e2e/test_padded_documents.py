"""Local JSON texts padded with white space (the config file and the input
documents of bulk review and calendar upsert) are read within twice their
size and 32 MiB of peak memory. One 256 MiB file serves all three."""

import os
import subprocess
import tempfile
import unittest

from harness import TORV_BIN

HALF = 128 << 20
BOUND_SLACK = 32 << 20
with open(TORV_BIN, "rb") as binary:
    IS_SANITIZED = b"__asan_init" in binary.read()


@unittest.skipIf(IS_SANITIZED, "a sanitizer build's shadow memory is no measure of the client's")
class PaddedDocumentTest(unittest.TestCase):
    def test_peak_memory_stays_within_twice_the_size(self):
        home = tempfile.mkdtemp(prefix="torv-padded-")
        path = os.path.join(home, "padded.json")
        with open(path, "wb") as out:  # padding before, inside and after the value
            out.write(b" " * HALF + b"{" + b"\n" * HALF + b"}  ")
        size = os.path.getsize(path)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8",
               "TORV_CONFIG": path, "TORV_TOKEN": "tok", "TORV_VELT_ID": "v", "TORV_API_URL": "http://127.0.0.1:9"}
        # (argv, exit status): the commands fail after the parse, on the shape or the closed port.
        cases = [(["auth", "status"], 0), (["task-assertions", "bulk-review", "--input", path], 2),
                 (["calendar", "events", "upsert", "--file", path], 1)]
        try:
            for argv, status in cases:
                with self.subTest(argv=argv[:2]):
                    process = subprocess.Popen([TORV_BIN, "--output", "json", *argv], env=env,
                                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
                    _, wait_status, usage = os.wait4(process.pid, 0)
                    process.returncode = os.waitstatus_to_exitcode(wait_status)
                    self.assertEqual(process.returncode, status)
                    self.assertLessEqual(usage.ru_maxrss * 1024, 2 * size + BOUND_SLACK)
        finally:
            os.unlink(path)


if __name__ == "__main__":
    unittest.main()
