#!/usr/bin/env bash
# Rendering a reply of about 5 MB in json, ndjson and human mode: time per
# mode, and the peak memory each rendering adds on top of the parsed reply.
# Builds a plain (non-sanitizer) build in build/ first.
#
# Figures measured on the development machine (RelWithDebInfo, g++ 12):
#   reply: 5000103 bytes of text, parsed value about 38900 kB
#   render json:   0.04-0.06 s, peak memory +12700 kB
#   render ndjson: 0.04-0.06 s, peak memory  +4900 kB
#   (what either mode adds is the output text while it grows; the reply is
#   never copied. ndjson runs after json and reuses memory freed by it.)
#   render human:  0.000 s
#   whole test process (5 MB text + parsed reply + output): maximum resident set about 50 MB
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TORV_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j3 --target torv_unit_tests >/dev/null
filter='GenericRenderer.LargeReplyRendersQuickly'
run=("$build_dir/tests/torv_unit_tests" --gtest_filter="$filter")
if [ -x /usr/bin/time ]; then
  stats=$(mktemp)
  trap 'rm -f "$stats"' EXIT
  /usr/bin/time -o "$stats" -f 'whole test process: maximum resident set %M kB, %e s' "${run[@]}" | grep -E '^(reply|render)'
  cat "$stats"
else
  "${run[@]}" | grep -E '^(reply|render)'
fi
