#!/usr/bin/env bash
# Coverage-guided fuzzing of the fuzz targets (tests/fuzz) with clang's libFuzzer.
#
#   tools/fuzz.sh [--seconds N] [--parallel P] [--jobs J] [TARGET...]
#
# Builds the targets with clang, libFuzzer, AddressSanitizer and UndefinedBehavior-
# Sanitizer in build/fuzz, then runs each target (all of them when none is named) for N
# seconds (default 600) on its committed corpus, P targets at a time (default 3), J
# build jobs (default 4). What a run finds that covers something new is merged into the
# corpus (tests/fuzz/corpus/TARGET; the sound, movie, layered-picture and slot-save
# targets run on the seeds made at build time in build/fuzz as well, and only what covers
# something beyond them is added to their committed corpus); crashing, leaking, slow and
# out-of-memory inputs are kept in build/fuzz/findings/TARGET. A table of the figures of
# each run closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=600
parallel=3
jobs=4
targets=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --parallel) parallel=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

build=$root/build/fuzz
if [[ ! -f $build/build.ninja ]]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  flags="-O1 -g -fsanitize=fuzzer-no-link,address,undefined"
  # The SIMD kernels get their instruction sets in any case; where the processor has
  # them all, everything is built with them, as the kernels' own runs are.
  grep -qw avx512bw /proc/cpuinfo && flags+=" -mavx2 -mavx512f -mavx512bw -mavx512vl"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" -DVELMORA_LIBFUZZER=ON -DVELMORA_BUILD_BENCH=OFF \
    "${launcher[@]}"
fi
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
nice cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# The sanitizers report; memory that outside libraries keep for good is no finding.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/engine/sanitizers/leaks.supp:print_suppressions=0
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VELMORA_SOURCE_DIR=$root

# The limits of a target's run: a slower input, or more memory, is a finding. The
# slot-save target reads a save into the running engine, whose own start takes most of
# its memory; what a save may add is one picture of the largest size (1 GiB) and little
# beyond it. Its own watch judges an input's time first (slot_save_watch.h), at half
# of this limit: a block of the game's own at its bound takes some seconds there.
limits_of() {
  case $1 in
    slot_save_fuzz) echo "-rss_limit_mb=3072 -malloc_limit_mb=1100 -timeout=180" ;;
    *) echo "-rss_limit_mb=2048 -timeout=10" ;;
  esac
}

# One target: a run into a fresh folder beside the corpus, then a merge of what covers
# something new. Absolute paths: some targets change the current folder.
fuzz_one() {
  local name=$1
  local corpus=$root/tests/fuzz/corpus/$name
  local made=()
  [[ $name == wave_fuzz || $name == vorbis_fuzz || $name == movie_fuzz || $name == psd_fuzz ||
    $name == slot_save_fuzz ]] &&
    made=("$build/tests/fuzz/corpus/$name")
  local work=$build/runs/$name findings=$build/findings/$name
  rm -rf "$work"
  mkdir -p "$work/new" "$findings" "$corpus"
  local program=$build/tests/fuzz/$name
  # A temporary folder of the run's own: the targets that run a game put their game,
  # user and outside folders under it, which runs side by side must not share.
  mkdir -p "$build/tmp"
  local tmp
  tmp=$(mktemp -d "$build/tmp/$name.XXXXXX")
  # shellcheck disable=SC2046
  TMPDIR=$tmp nice "$program" -max_total_time="$seconds" $(limits_of "$name") -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work/new" "$corpus" "${made[@]}" >"$work/run.log" 2>&1 || true
  local before after
  before=$(find "$corpus" -type f | wc -l)
  if [[ ${#made[@]} -eq 0 ]]; then
    TMPDIR=$tmp nice "$program" -merge=1 "$corpus" "$work/new" >"$work/merge.log" 2>&1 || true
  else
    # Merged beside the seeds made at build time; what the merge adds is committed.
    mkdir -p "$work/merged"
    cp "$corpus"/. "${made[0]}"/. -r -t "$work/merged" 2>/dev/null || true
    find "$work/merged" -type f -printf '%f\n' | sort >"$work/merged.before"
    TMPDIR=$tmp nice "$program" -merge=1 "$work/merged" "$work/new" >"$work/merge.log" 2>&1 || true
    find "$work/merged" -type f -printf '%f\n' | sort | comm -13 "$work/merged.before" - |
      while read -r added; do cp "$work/merged/$added" "$corpus/"; done
  fi
  rm -rf "$tmp"
  after=$(find "$corpus" -type f | wc -l)
  local runs cov ft found
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/run.log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$work/run.log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$work/run.log" | tail -1 | cut -d' ' -f2)
  found=$(find "$findings" -type f | wc -l)
  printf '%-24s %12s %8s %8s %8s %8s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "+$((after - before))" \
    "$found" >"$work/summary"
}

running=0
for name in "${targets[@]}"; do
  fuzz_one "$name" &
  running=$((running + 1))
  if [[ $running -ge $parallel ]]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

printf '%-24s %12s %8s %8s %8s %8s\n' target runs cov ft corpus findings
for name in "${targets[@]}"; do cat "$build/runs/$name/summary"; done
echo "logs: $build/runs/TARGET/run.log; findings: $build/findings/TARGET"
