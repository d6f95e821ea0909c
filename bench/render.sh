#!/usr/bin/env bash
# Rendering a reply of about 5 MB in json, ndjson and human mode: time per
# mode, and the peak memory each rendering adds on top of the parsed reply.
# Fails when a mode takes 2 s or longer. Builds a plain (non-sanitizer)
# build in build/ first.
#
# Figures measured on the development machine (RelWithDebInfo, g++ 12):
#   reply: 5000103 bytes of text, parsed value about 38900 kB
#   render json:   0.04-0.06 s, peak memory +12700 kB
#   render ndjson: 0.04-0.06 s, peak memory  +4900 kB
#   (what either mode adds is the output text while it grows; the reply is
#   never copied. ndjson runs after json and reuses memory freed by it.)
#   render human:  0.000 s
#   whole process (5 MB text + parsed reply + output): maximum resident set about 50 MB
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TORV_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j3 --target torv_render_bench >/dev/null
run=("$build_dir/bench/torv_render_bench")
if [ -x /usr/bin/time ]; then
  stats=$(mktemp)
  trap 'rm -f "$stats"' EXIT
  status=0
  /usr/bin/time -o "$stats" -f 'whole process: maximum resident set %M kB, %e s' "${run[@]}" || status=$?
  cat "$stats"
  exit $status
fi
"${run[@]}"
