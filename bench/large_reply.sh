#!/usr/bin/env bash
# Cost of a large reply, side by side in one run:
#   1. instructions (callgrind) of `torv tasks list` in json, ndjson and human
#      mode on a generated reply of SMALL_MB megabytes, against `jq -cS .` on
#      the same bytes, and their ratios;
#   2. peak memory (/usr/bin/time) of the same commands on a reply of LARGE_MB
#      megabytes, as a ratio to the reply's size.
#
#   bench/large_reply.sh [-s SMALL_MB] [-l LARGE_MB] [-b TORV_BIN]
#
# The reply is a list of task objects of 12 fields each, served over plain
# HTTP on loopback by a small server in this script. Targets: torv at most
# 0.15 x jq's instructions in json and ndjson mode, human mode no slower than
# json mode; peak memory at most 3 x the reply's size in every mode. Exits 1
# when a target is missed (or a tool is missing), naming each miss.
#
# Needs jq, /usr/bin/time and valgrind, and a built torv (see README.md).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
small_mb=5
large_mb=100
torv_bin="$root/build/torv"

while [[ $# -gt 0 ]]; do
  case "$1" in
    -s) small_mb="$2"; shift 2 ;;
    -l) large_mb="$2"; shift 2 ;;
    -b) torv_bin="$2"; shift 2 ;;
    -h|--help) sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done

[[ -x "$torv_bin" ]] || { echo "no torv binary at $torv_bin (build first, or pass -b)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed" >&2; exit 1; }
command -v jq >/dev/null || { echo "the jq command is needed" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed (for the instruction counts)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/torv-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$small_mb" "$large_mb" "$torv_bin" <<'PYTHON'
import http.server, json, os, re, shutil, subprocess, sys, threading

work, small_mb, large_mb, torv_bin = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]

def task(i):
    # Keys in the service's order (not sorted), every kind of value.
    return {
        "id": f"T-{i:07d}", "title": f"Draft board memo {i}", "status": ("open", "done")[i % 2],
        "priority": i % 5, "project_id": f"P-{i % 97}", "due_at": "2026-01-02T03:04:05Z",
        "estimate": 1.5 + i % 7, "done": i % 3 == 0, "assignee_user_id": None,
        "tags": ["ops", "q1"], "note": "caf\u00e9 \"quoted\"\n", "version": 2**40 + i,
    }

def write_reply(path, megabytes):
    target = int(megabytes * 1_000_000)
    with open(path, "w", encoding="utf-8") as out:
        out.write('{"tasks":[')
        size, i = 10, 0
        while size < target:
            text = ("," if i else "") + json.dumps(task(i), ensure_ascii=False, separators=(",", ":"))
            out.write(text)
            size += len(text.encode())
            i += 1
        out.write('],"total":%d}' % i)
    return os.path.getsize(path)

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    reply_path = None
    def do_GET(self):
        size = os.path.getsize(Handler.reply_path)
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        with open(Handler.reply_path, "rb") as body:
            shutil.copyfileobj(body, self.wfile, 1 << 20)
    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work,
       "TORV_API_URL": f"http://127.0.0.1:{server.server_address[1]}", "TORV_TOKEN": "bench-token",
       "TORV_VELT_ID": "velt-bench"}
modes = [("json", ["--output", "json"]), ("ndjson", ["--output", "ndjson"]), ("human", ["--output", "human"])]

def torv(mode_args):
    return [torv_bin, *mode_args, "tasks", "list", "--limit", "100000"]

def run_checked(cmd, stdin_path=None, wrapper=()):
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    done = subprocess.run([*wrapper, *cmd], stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    if done.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({done.returncode}): {done.stderr.decode(errors='replace')[-2000:]}")
    return done.stderr.decode(errors="replace")

def instructions(cmd, stdin_path=None):
    out = os.path.join(work, "callgrind.out")
    text = run_checked(cmd, stdin_path, ("valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"))
    return int(re.search(r"Collected : (\d+)", text).group(1))

def peak_kib(cmd, stdin_path=None):
    text = run_checked(cmd, stdin_path, ("/usr/bin/time", "-f", "peak %M"))
    return int(re.findall(r"peak (\d+)", text)[-1])

misses = []
small = os.path.join(work, "small.json")
small_size = write_reply(small, small_mb)
Handler.reply_path = small
print(f"instructions on a {small_size / 1e6:.1f} MB reply (callgrind):")
jq = instructions(["jq", "-cS", "."], small)
print(f"  {'jq -cS .':<14}{jq / 1e6:>10,.0f} M")
counts = {}
for name, args in modes:
    counts[name] = instructions(torv(args))
    print(f"  {'torv ' + name:<14}{counts[name] / 1e6:>10,.0f} M   {counts[name] / jq:.3f} x jq")
for name in ("json", "ndjson"):
    if counts[name] > 0.15 * jq:
        misses.append(f"torv {name} takes {counts[name] / jq:.3f} x jq's instructions (target 0.15)")
if counts["human"] > counts["json"]:
    misses.append("torv human takes more instructions than torv json")

large = os.path.join(work, "large.json")
large_size = write_reply(large, large_mb)
Handler.reply_path = large
print(f"peak memory on a {large_size / 1e6:.1f} MB reply (/usr/bin/time):")
jq = peak_kib(["jq", "-cS", "."], large)
print(f"  {'jq -cS .':<14}{jq / 1024:>10,.1f} MiB   {jq * 1024 / large_size:.2f} x the reply")
for name, args in modes:
    kib = peak_kib(torv(args))
    print(f"  {'torv ' + name:<14}{kib / 1024:>10,.1f} MiB   {kib * 1024 / large_size:.2f} x the reply")
    if kib * 1024 > 3 * large_size:
        misses.append(f"torv {name} peaks at {kib * 1024 / large_size:.2f} x the reply (target 3)")
server.shutdown()
for miss in misses:
    print(f"target missed: {miss}", file=sys.stderr)
sys.exit(1 if misses else 0)
PYTHON
