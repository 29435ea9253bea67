#!/usr/bin/env bash
# Runs the libFuzzer targets of a fuzz build over their seed corpora.
#   fuzz/run.sh BUILD_DIR short         ~10 s per target, seeds only (CI)
#   fuzz/run.sh BUILD_DIR long SECONDS  all targets at once for SECONDS each,
#                                       growing a corpus in BUILD_DIR/corpus
# A crash leaves its input as BUILD_DIR/crash-* and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build dir}
mode=${2:-short}
targets=(fuzz_text_between fuzz_path_part fuzz_create_folder fuzz_text_decoder fuzz_path_texts fuzz_utf16_kernels)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

case "$mode" in
  short)
    for t in "${targets[@]}"; do
      echo "-- $t"
      # The seeds are read, never written: new inputs go to a scratch folder.
      # A fixed seed: the same mutations on every run, so that a CI failure
      # can be run again as it was (only how far it gets in 10 s varies).
      scratch="$build/corpus-short/$t"
      rm -rf "$scratch" && mkdir -p "$scratch"
      log="$build/$t-short.log"
      if ! "$build/fuzz/$t" -seed=1 -max_total_time=10 -runs=200000 -timeout=10 \
        -artifact_prefix="$build/crash-$t-" "$scratch" "fuzz/corpus/$t" >"$log" 2>&1; then
        tail -n 80 "$log"
        echo "$t failed; the input is in $build/crash-$t-*" >&2
        exit 1
      fi
      grep -E '^Done|^#[0-9]+.*DONE' "$log" | tail -n 2
    done
    ;;
  long)
    seconds=${3:-600}
    pids=()
    for t in "${targets[@]}"; do
      mkdir -p "$build/corpus/$t"
      "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/crash-$t-" "$build/corpus/$t" "fuzz/corpus/$t" \
        >"$build/$t.log" 2>&1 &
      pids+=($!)
    done
    status=0
    for p in "${pids[@]}"; do wait "$p" || status=1; done
    for t in "${targets[@]}"; do echo "-- $t" && tail -n 12 "$build/$t.log"; done
    exit $status
    ;;
  *)
    echo "unknown mode: $mode" >&2
    exit 2
    ;;
esac
