#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (build/fuzz) and runs each over its seed corpus for a fixed number
# of inputs. A crash, a sanitizer report or an input slower than one second fails the run and
# leaves the input in build/fuzz/artifacts.
#   scripts/fuzz.sh              every target
#   scripts/fuzz.sh NAME...      these targets only (kanji_code, pop3_reply, ...)
# FUZZ_RUNS (default 20000) inputs per target; FUZZ_OPTIONS adds libFuzzer options.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

build=build/fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELMORA_FUZZ=ON -DPELMORA_WERROR=ON -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCH=OFF \
    >/dev/null
cmake --build "$build" -j2 --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for seeds in tests/fuzz/corpus/*/; do
        targets+=("$(basename "$seeds")")
    done
fi

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$build/artifacts"
for name in "${targets[@]}"; do
    # New inputs go to a scratch corpus; the seeds in the tree are only read.
    work="$build/corpus/$name"
    log="$build/artifacts/$name.log"
    mkdir -p "$work"
    if ! "$build/bin/${name}_fuzzer" -runs="${FUZZ_RUNS:-20000}" -timeout=1 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
        ${FUZZ_OPTIONS:-} "$work" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz target $name failed; its log is $log" >&2
        exit 1
    fi
    echo "$name: $(grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$log" |
        tr '\n' ' ')"
done
