#!/usr/bin/env bash
# Runs the fuzz targets of fuzz/ (clang's libFuzzer, under AddressSanitizer and UndefinedBehaviorSanitizer).
#
#   tools/fuzz.sh [seconds-per-target] [build-dir]          defaults: 60 s, build-fuzz beside the sources
#
# Configures and builds the fuzz build in build-dir when needed (CC=clang CXX=clang++, KOBAL_FUZZ=ON), makes
# each target's seed corpus from the built Resources/ (layouts, localization.xml, particle descriptions,
# bitmap fonts, PNGs, the atlas index, short sounds) plus the text inputs kept in fuzz/seeds/<target>/ and fuzz/regressions/<target>/,
# runs every target for the given time and prints, per target, the executions, the executions per second
# and whether it crashed. Exits non-zero when any target crashed (its input is kept in
# build-dir/fuzz-out/<target>/).
#
# Environment: FUZZ_TARGETS="layout png" runs only those; FUZZ_JOBS=N runs N targets at once (default 1);
# FUZZ_FORK=N gives each target N worker processes (libFuzzer's -fork; default: one process), and
# FUZZ_FORK_<target>=N overrides it for one target (FUZZ_FORK_xml=4).
set -euo pipefail

seconds=${1:-60}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(realpath -m "${2:-$source_dir/build-fuzz}") # the runs change folder: keep it absolute
jobs=${FUZZ_JOBS:-1}
default_fork=${FUZZ_FORK:-0}

if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
    echo "fuzz.sh: seconds per target must be a whole number above 0, not '$seconds'" >&2
    exit 2
fi
if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ not found (Debian: apt-get install clang libclang-rt-14-dev)" >&2
    exit 2
fi

# --- build -------------------------------------------------------------------------------------------------
# Tools of the content pipeline are built with the sanitizers too; what they leave allocated at exit is no
# finding of ours.
export ASAN_OPTIONS=detect_leaks=0
mkdir -p "$build_dir"
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" -DKOBAL_FUZZ=ON -DBUILD_TESTING=OFF \
    -DKOBAL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build_dir/fuzz-configure.log" 2>&1 || {
    tail -n 40 "$build_dir/fuzz-configure.log" >&2
    echo "fuzz.sh: configuring the fuzz build failed (log: $build_dir/fuzz-configure.log)" >&2
    exit 2
}
nice cmake --build "$build_dir" -j4 --target fuzz resources >"$build_dir/fuzz-build.log" 2>&1 || {
    tail -n 40 "$build_dir/fuzz-build.log" >&2
    echo "fuzz.sh: the fuzz build failed (log: $build_dir/fuzz-build.log)" >&2
    exit 2
}
unset ASAN_OPTIONS

resources=$build_dir/Resources
targets=()
for program in "$build_dir"/fuzz/fuzz-*; do
    [[ -x $program ]] && targets+=("${program##*/fuzz-}")
done
if [[ -n ${FUZZ_TARGETS:-} ]]; then
    read -r -a targets <<<"$FUZZ_TARGETS"
fi

# --- seed corpora ------------------------------------------------------------------------------------------
# seed TARGET FILE...: copies files into the target's seed folder (named by content, so reruns add nothing).
seed() {
    local target=$1 file sum
    shift
    mkdir -p "$build_dir/fuzz-seeds/$target"
    for file in "$@"; do
        [[ -f $file ]] || continue
        sum=$(sha1sum "$file" | cut -c1-16)
        cp "$file" "$build_dir/fuzz-seeds/$target/$sum"
    done
}

make_seeds() {
    local target=$1 kept
    rm -rf "$build_dir/fuzz-seeds/$target"
    mkdir -p "$build_dir/fuzz-seeds/$target"
    case $target in
    layout) mapfile -t kept < <(find "$resources" -name '*.csb') ;;
    xml)
        mapfile -t kept < <(find "$resources" -maxdepth 1 -name 'localization.xml')
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<preferences>\n  <bool key="key_777">true</bool>\n  <bool key="key_3Cats">false</bool>\n</preferences>\n' \
            >"$build_dir/fuzz-seeds/UserDefault.xml"
        kept+=("$build_dir/fuzz-seeds/UserDefault.xml")
        ;;
    plist) mapfile -t kept < <(find "$resources" -name '*.plist') ;;
    bmfont)
        # The shipped fonts cut down to their first characters and last kerning pairs: every kind of line, at a size the
        # fuzzer mutates quickly.
        local font
        kept=()
        while IFS= read -r font; do
            { head -n 20 "$font" && tail -n 6 "$font"; } >"$build_dir/fuzz-seeds/${font##*/}"
            kept+=("$build_dir/fuzz-seeds/${font##*/}")
        done < <(find "$resources" -name '*.fnt')
        ;;
    png) mapfile -t kept < <(find "$resources" -name '*.png' -size -16k) ;;
    atlas) mapfile -t kept < <(find "$resources/atlas" -maxdepth 1 -name 'atlas.json') ;;
    sound)
        # The shipped sounds that fit the fuzzer's length, and a short WAV made here.
        mapfile -t kept < <(find "$resources" -name '*.mp3' -size -20k)
        printf 'RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00data\x08\x00\x00\x00\x00\x00\xff\x7f\x00\x80\x00\x00' \
            >"$build_dir/fuzz-seeds/short.wav"
        kept+=("$build_dir/fuzz-seeds/short.wav")
        ;;
    scriptfile)
        # The first byte picks a regular file for the rest (see fuzz/ScriptFileFuzz.cpp).
        printf '\x00wait 2.25\nshot /tmp/loading-50.png\nquit\n' >"$build_dir/fuzz-seeds/scriptfile.txt"
        printf '\x02# a comment\ntap 320 568\ntap panel/button_start\nkey back\n' >"$build_dir/fuzz-seeds/scriptfile2.txt"
        kept=("$build_dir/fuzz-seeds/scriptfile.txt" "$build_dir/fuzz-seeds/scriptfile2.txt")
        ;;
    script)
        printf 'wait 2.25\nshot /tmp/loading-50.png\ndump /tmp/loading-50.json\nquit\n' >"$build_dir/fuzz-seeds/script.txt"
        printf '# a comment\ntap 320 568\ntap panel/button_start\ndrag 10 20 300 400 0.5\nkey back\ntype hello\nwait 1\nquit\n' \
            >"$build_dir/fuzz-seeds/script2.txt"
        kept=("$build_dir/fuzz-seeds/script.txt" "$build_dir/fuzz-seeds/script2.txt")
        ;;
    *) kept=() ;;
    esac
    for extra in "$source_dir/fuzz/seeds/$target" "$source_dir/fuzz/regressions/$target"; do
        [[ -d $extra ]] && mapfile -t -O "${#kept[@]}" kept < <(find "$extra" -type f)
    done
    seed "$target" "${kept[@]}"
}

# Longest input the fuzzer makes up, per target: the seeds fit, and runs stay fast.
max_len() {
    case $1 in
    png) echo 16384 ;;
    bmfont) echo 4096 ;;
    *) echo 20000 ;;
    esac
}

# --- runs --------------------------------------------------------------------------------------------------
# The worker processes of a target: FUZZ_FORK_<target>, else FUZZ_FORK, else 0 (one plain process).
forks_of() {
    local var=FUZZ_FORK_$1
    echo "${!var:-$default_fork}"
}

run_target() {
    local target=$1 out=$build_dir/fuzz-out/$1 corpus=$build_dir/fuzz-corpus/$1 fork
    fork=$(forks_of "$1")
    mkdir -p "$out" "$corpus"
    rm -f "$out/status" "$out/run.log"
    local options=(-max_total_time="$seconds" -print_final_stats=1 -max_len="$(max_len "$target")" -timeout=10
        -rss_limit_mb=2048 -artifact_prefix="$out/")
    ((fork > 0)) && options+=(-fork="$fork" -ignore_crashes=0)
    set +e
    # Targets that read files write each input to a scratch folder: keep it in memory when we can.
    local scratch=${TMPDIR:-/tmp}
    [[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
    (cd "$out" && TMPDIR=$scratch ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        SDL_AUDIODRIVER=dummy nice "$build_dir/fuzz/fuzz-$target" "${options[@]}" "$corpus" \
        "$build_dir/fuzz-seeds/$target") >"$out/run.log" 2>&1
    echo $? >"$out/status"
    set -e
}

report() {
    local target=$1 out=$build_dir/fuzz-out/$1 status runs rate verdict fork
    fork=$(forks_of "$1")
    status=$(cat "$out/status" 2>/dev/null || echo "no status: the run did not finish")
    if ((fork > 0)); then
        # Fork mode prints no final stats, only a summary line per round ("#N: cov: ... time: Ts ..."):
        # take the last one.
        runs=$(grep -oE '^#[0-9]+:' "$out/run.log" | tail -n 1 | tr -d '#:')
        local took
        took=$(grep -oE '^#[0-9]+:.* time: [0-9]+s' "$out/run.log" | tail -n 1 | grep -oE '[0-9]+s$' | tr -d s)
        rate=$((${runs:-0} / (${took:-$seconds} > 0 ? ${took:-$seconds} : 1)))
    else
        runs=$(awk '/^stat::number_of_executed_units:/ {print $NF}' "$out/run.log" | tail -n 1)
        rate=$(awk '/^stat::average_exec_per_sec:/ {print $NF}' "$out/run.log" | tail -n 1)
    fi
    if [[ $status == 0 ]]; then
        verdict="no crash"
    else
        verdict="CRASH (exit $status): $(grep -m1 -E 'ERROR: |runtime error|Test unit written' "$out/run.log" | cut -c1-160)"
    fi
    printf '%-8s %12s executions %9s exec/s   %s\n' "$target" "${runs:-0}" "${rate:-0}" "$verdict"
    [[ $status == 0 ]]
}

for target in "${targets[@]}"; do
    if [[ ! -x $build_dir/fuzz/fuzz-$target ]]; then
        echo "fuzz.sh: no target fuzz-$target in $build_dir/fuzz" >&2
        exit 2
    fi
    make_seeds "$target"
done

running=0
for target in "${targets[@]}"; do
    run_target "$target" &
    running=$((running + 1))
    if ((running >= jobs)); then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

failed=0
echo "fuzz.sh: ${seconds} s per target, build $build_dir"
for target in "${targets[@]}"; do
    report "$target" || failed=1
done
exit $failed
