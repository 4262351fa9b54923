#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang with libFuzzer, address and undefined-behaviour
# checks) in their own folder, then runs each for FUZZ_SECONDS (default 60), FUZZ_JOBS at a time
# (default 3). Usage: scripts/fuzz.sh [target...]   (default: every target with a seed corpus)
#        scripts/fuzz.sh --build-only                  (builds the targets and the clang check of
#                                                       every source, runs none: CI)
# The build runs FUZZ_BUILD_JOBS compilers at a time (default FUZZ_JOBS).
#
# What a run finds stays in $FUZZ_DIR/fuzz-work: the grown corpus of each target in corpus/<name>/,
# crashing or hanging inputs in findings/<name>/, the output in <name>.log. The seed corpus in
# tests/fuzz/corpus is only read.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dir=${FUZZ_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-3}
build_jobs=${FUZZ_BUILD_JOBS:-$jobs}
build_only=0
if [ "${1:-}" = "--build-only" ]; then
  build_only=1
  shift
fi

bash "$root/scripts/install-deps.sh" --fuzz
# Warnings are errors here as in the gcc build of CI: clang warns of things gcc lets pass.
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRUMORA_FUZZ=ON -DBRUMORA_WERROR=ON
else
  cmake -S "$root" -B "$dir" -DBRUMORA_WERROR=ON >/dev/null
fi
# Only the targets and what they link: nothing else of the program is built here.
cmake --build "$dir" -j "$build_jobs" --target fuzz_targets
if [ "$build_only" = 1 ]; then
  # The rest of the application read by clang, without making code.
  cmake --build "$dir" -j "$build_jobs" --target app_clang_check
  exit 0
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in "$root"/tests/fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

work=$dir/fuzz-work
mkdir -p "$work"
# The stores' folders of every input live in memory when they can: the stores flush each write.
scratch_root=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_root=/dev/shm; fi
scratch=$(mktemp -d "$scratch_root/brumora-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

run_one() {
  local name=$1
  local extra=()
  # The image library prints a line of its own for every broken picture; libFuzzer and the
  # sanitizers still report through their own copy of stderr.
  if [ "$name" = tactics_preview ]; then extra=(-close_fd_mask=2); fi
  mkdir -p "$work/corpus/$name" "$work/findings/$name" "$scratch/$name"
  TMPDIR="$scratch/$name" QT_QPA_PLATFORM=offscreen \
    "$dir/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=2048 -dict="$root/tests/fuzz/json.dict" -print_final_stats=1 \
    -artifact_prefix="$work/findings/$name/" "${extra[@]}" \
    "$work/corpus/$name" "$root/tests/fuzz/corpus/$name" >"$work/$name.log" 2>&1
}

declare -A status=()
pids=()
names=()
for name in "${targets[@]}"; do
  if [ ! -x "$dir/tests/fuzz/fuzz_$name" ]; then
    echo "no fuzz target $name" >&2
    exit 2
  fi
  echo "fuzzing $name for ${seconds}s"
  run_one "$name" &
  pids+=($!)
  names+=("$name")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    for i in "${!pids[@]}"; do
      if wait "${pids[$i]}"; then status[${names[$i]}]=clean; else status[${names[$i]}]=FAILED; fi
    done
    pids=()
    names=()
  fi
done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then status[${names[$i]}]=clean; else status[${names[$i]}]=FAILED; fi
done

failed=0
printf '\n%-16s %-7s %12s %8s %8s %8s\n' target result executions cov ft corpus
for name in "${targets[@]}"; do
  log=$work/$name.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-16s %-7s %12s %8s %8s %8s\n' "$name" "${status[$name]}" "${runs:-?}" "${cov:-?}" \
    "${ft:-?}" "${corp:-?}"
  if [ "${status[$name]}" != clean ]; then
    failed=1
    echo "  see $log and $work/findings/$name/" >&2
  fi
done
exit $failed
