#!/bin/sh
# Runs the library under user-mode emulation of processors without AVX:
# for each processor model, the build that automatic detection chooses must
# be the expected one, and a smoke subset of the end-to-end tests must pass
# on it. An instruction the model lacks ends the emulated program with
# SIGILL, which fails the run.
#
# usage: run_models.sh <cpu_choice> <complex_e2e> <real_e2e> <descriptor test>
#                      <primitive test>...
# Exits 77 (skipped) when qemu-x86_64 is not installed (tools/install-deps
# installs it).
set -u
choice=$1 complex=$2 real=$3 descriptor=$4
shift 4

qemu=$(command -v qemu-x86_64) || {
  echo "qemu-x86_64 not found: run tools/install-deps"
  exit 77
}

# Detection must decide on its own: no forced build, no ceiling.
unset NXR_DEBUG_CPU_TYPE NXR_TEST_BUILD NXR_ENABLE_INSTRUCTIONS NXR_CBWR
# The programs' smoke form (kit/smoke_run.h): the same library calls and
# checks, without the test side's costliest work (naive oracles, repeats of
# the largest shapes). Every library instruction the whole programs reach
# under emulation is reached by it too.
export NXR_TEST_SMOKE=1

# Every end-to-end case but the large ones (emulation is tens of times
# slower, and the large cases add no route the smaller ones miss on these
# builds): powers of two, composites, primes, batches, strides, split
# storage, ranks 1 to 7, the packed real formats, both precisions.
e2e_filter='-*large*'

failures=0
run() {  # model, what, command...
  model=$1 what=$2
  shift 2
  start=$(date +%s)
  "$@" > run_models.out 2>&1
  status=$?
  took=$(( $(date +%s) - start ))
  if [ "$status" -ne 0 ]; then
    cat run_models.out
    [ "$status" -eq 132 ] && echo "$model: $what ended on an illegal instruction"
    echo "FAILED $model: $what (exit status $status, ${took}s)"
    failures=$((failures + 1))
  else
    summary=$(grep -E '^\[  PASSED  \]|^\[  SKIPPED \]' run_models.out | tr '\n' ' ')
    echo "ok $model: $what (${took}s) $summary"
  fi
}

for pair in qemu64:def core2duo:sv Nehalem:sv3; do
  model=${pair%%:*} expected=${pair#*:}
  line=$("$qemu" -cpu "$model" "$choice" 2>&1)
  echo "$model: $line"
  case "$line" in
    *"build $expected") ;;
    *) echo "FAILED $model: automatic detection should choose $expected"
       failures=$((failures + 1))
       continue ;;
  esac
  run "$model" complex_e2e "$qemu" -cpu "$model" "$complex" --gtest_filter="$e2e_filter"
  run "$model" real_e2e "$qemu" -cpu "$model" "$real" --gtest_filter="$e2e_filter"
  run "$model" descriptor "$qemu" -cpu "$model" "$descriptor"
  # The primitive layer and the matrix routines are reached by exported
  # per-build names: run the copies of the build the model was given, all
  # but the large orders.
  for program in "$@"; do
    run "$model" "$(basename "$program") ($expected)" env NXR_TEST_BUILD="$expected" \
      "$qemu" -cpu "$model" "$program" --gtest_filter='-*LargeOrders*'
  done
done
rm -f run_models.out
[ "$failures" -eq 0 ] || { echo "$failures qemu run(s) failed"; exit 1; }
echo "all qemu runs passed"
