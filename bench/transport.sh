#!/usr/bin/env bash
# Start-up and request cost of torv, side by side in one run:
#   1. the same HTTPS GET to the local fake service (TLS, throw-away CA) made by
#      torv and by the curl command, alternately, and the ratio of the medians;
#   2. `torv version` against an empty C program.
#
#   bench/transport.sh [-n RUNS] [-b TORV_BIN] [-- GET_COMMAND...]
#
# GET_COMMAND is the whole command line of the GET (default:
# `TORV_BIN tasks list --json`); `TORV_BIN version` is the start-up measure
# (TORV_BIN defaults to build/torv). Both run with a clean environment
# holding TORV_API_URL, TORV_TOKEN, TORV_VELT_ID and SSL_CERT_FILE (the fake
# service's CA); curl gets the same CA with --cacert and sends the same request
# line and headers. Targets: torv no slower than curl; `torv version` within
# 3 ms of the empty program. Exits 1 when a target is missed (or a tool is
# missing), naming each miss.
#
# Needs curl, a C compiler (cc) and a built torv (see README.md).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
runs=30
torv_bin="$root/build/torv"

while [[ $# -gt 0 ]]; do
  case "$1" in
    -n) runs="$2"; shift 2 ;;
    -b) torv_bin="$2"; shift 2 ;;
    --) shift; break ;;
    -h|--help) sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done
if [[ $# -eq 0 ]]; then set -- "$torv_bin" tasks list --json; fi

command -v curl >/dev/null || { echo "the curl command is needed" >&2; exit 1; }
command -v cc >/dev/null || { echo "a C compiler (cc) is needed" >&2; exit 1; }
[[ -x "$torv_bin" ]] || { echo "no torv binary at $torv_bin (build first, or pass -b)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/torv-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
printf 'int main(void) { return 0; }\n' > "$work/empty.c"
cc -O2 -o "$work/empty" "$work/empty.c"

/usr/bin/python3 - "$root" "$work" "$runs" "$torv_bin" "$@" <<'PYTHON'
import json, os, statistics, subprocess, sys, time

root, work, runs, torv_bin, *get_cmd = sys.argv[1:]
runs = int(runs)
# curl sends the user agent torv sends: the package and the binary's version.
user_agent = "torvkit/" + json.loads(subprocess.run([torv_bin, "--json", "version"], capture_output=True,
                                                    check=True).stdout)["version"]

reply = {"tasks": [{"id": "T-1", "title": "Draft board memo", "status": "open"}], "total": 1}
script = os.path.join(work, "script.json")
with open(script, "w") as out:
    json.dump([{"method": "GET", "path": "/api/cli/tasks", "body_json": reply}], out)

service = subprocess.Popen(
    [sys.executable, os.path.join(root, "tests/fake_service/fake_service.py"), "--tls",
     "--state-dir", os.path.join(work, "state"), "--script", script],
    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(os.path.join(work, "service.log"), "w"))
start = json.loads(service.stdout.readline())
url, ca_file = start["url"], start["ca_file"]

base_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "LANG": "C.UTF-8"}
torv_env = dict(base_env, TORV_API_URL=url, TORV_TOKEN="tok", TORV_VELT_ID="velt-1", SSL_CERT_FILE=ca_file)
curl_cmd = ["curl", "--silent", "--show-error", "--fail-with-body", "--http1.1", "--cacert", ca_file,
            "-H", "Authorization: Bearer tok", "-H", "X-Velt-Context: velt-1",
            "-H", "Accept: application/json", "-A", user_agent,
            url + "/api/cli/tasks?limit=50&offset=0"]
torv_cmd = get_cmd
version_cmd = [torv_bin, "version"]
empty_cmd = [os.path.join(work, "empty")]


def run_once(cmd, env):
    began = time.perf_counter_ns()
    done = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, capture_output=True)
    elapsed = (time.perf_counter_ns() - began) / 1e6
    return elapsed, done


def check(name, cmd, env):
    _, done = run_once(cmd, env)
    if done.returncode != 0:
        sys.exit(f"{name} failed (exit {done.returncode}): {done.stderr.decode(errors='replace').strip()}"
                 f" {done.stdout.decode(errors='replace').strip()}")


def compare(a, b):
    """Alternating runs of two commands; their median times in ms."""
    times = ([], [])
    for _ in range(runs):
        for index, (cmd, env) in enumerate((a, b)):
            times[index].append(run_once(cmd, env)[0])
    return statistics.median(times[0]), statistics.median(times[1])


try:
    check(" ".join(get_cmd), torv_cmd, torv_env)
    check("curl", curl_cmd, base_env)
    check("torv version", version_cmd, base_env)
    torv_ms, curl_ms = compare((torv_cmd, torv_env), (curl_cmd, base_env))
    version_ms, empty_ms = compare((version_cmd, base_env), (empty_cmd, base_env))
finally:
    service.stdin.close()
    service.terminate()
    service.wait()

print(f"HTTPS GET, median of {runs} runs: torv {torv_ms:.2f} ms, curl {curl_ms:.2f} ms, "
      f"ratio torv/curl {torv_ms / curl_ms:.2f}")
print(f"start-up, median of {runs} runs: torv version {version_ms:.2f} ms, empty C program {empty_ms:.2f} ms, "
      f"difference {version_ms - empty_ms:+.2f} ms")
misses = []
if torv_ms > curl_ms:
    misses.append(f"the GET takes {torv_ms / curl_ms:.2f} x curl's time (target 1)")
if version_ms - empty_ms > 3:
    misses.append(f"torv version takes {version_ms - empty_ms:.2f} ms more than the empty program (target 3)")
for miss in misses:
    print(f"target missed: {miss}", file=sys.stderr)
sys.exit(1 if misses else 0)
PYTHON
