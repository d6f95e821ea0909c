#!/usr/bin/env bash
# Builds the libFuzzer binaries with clang in build-fuzz/ and runs each fuzz
# target for SECONDS (default 60) on top of its corpus. New inputs go to a
# scratch directory, not into the committed corpus. A crash, a failed check,
# a leak or a hang stops that target, keeps the input in build-fuzz/crashes/
# and makes the script fail.
#   fuzz/run.sh [SECONDS] [TARGET...]   (targets: cli config reply documents)
# Environment: TORV_FUZZ_JOBS parallel targets (default 2), CLANGXX (the
# compiler, default the newest clang++ found). scripts/setup installs clang;
# only build-fuzz/ is built.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(cli config reply documents)

find_clang() {
  for candidate in "${CLANGXX:-}" clang++-19 clang++-18 clang++-17 clang++; do
    [ -n "$candidate" ] && command -v "$candidate" >/dev/null && { echo "$candidate"; return; }
  done
  echo "no clang++ found (scripts/setup installs it)" >&2
  return 1
}
TORV_SETUP_FUZZ=1 scripts/setup --packages-only >/dev/null  # build/ is left as it is
compiler=$(find_clang)

build=build-fuzz
# Scratch files of the targets, removed at the end whatever happens.
TORV_FUZZ_TMP=$(mktemp -d /dev/shm/torv-fuzz.XXXXXX 2>/dev/null || mktemp -d)
export TORV_FUZZ_TMP
trap 'rm -rf "$TORV_FUZZ_TMP"' EXIT
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" -DTORV_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target "${targets[@]/#/fuzz_}" >/dev/null

# Per-target limits: the longest input, and a run time per input that counts
# as a hang.
max_len() {
  case $1 in
    cli) echo 16384 ;;
    *) echo 65536 ;;
  esac
}

run_target() {
  local name=$1 scratch="$build/scratch/$1" crashes="$build/crashes/$1" rc=0
  mkdir -p "$scratch" "$crashes"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$scratch" "fuzz/corpus/$name" >"$build/fuzz-$name.log" 2>&1 || rc=$?
  echo "$rc" >"$build/fuzz-$name.rc"
}

jobs=${TORV_FUZZ_JOBS:-2}
for name in "${targets[@]}"; do
  rm -f "$build/fuzz-$name.rc"
  run_target "$name" &
  while (($(jobs -rp | wc -l) >= jobs)); do sleep 1; done
done
wait

status=0
for name in "${targets[@]}"; do
  log="$build/fuzz-$name.log"
  if [ "$(cat "$build/fuzz-$name.rc" 2>/dev/null)" = 0 ]; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz $name: no crash in ${seconds}s ($runs runs)"
  else
    echo "fuzz $name: FAILED, see $log and $build/crashes/$name/" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit $status
