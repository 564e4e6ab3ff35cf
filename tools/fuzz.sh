#!/bin/sh
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz/ and runs
# each for SECONDS on WORKERS processes sharing one corpus, seeded with
# fuzz/seeds, the kept findings and the shared viewdata frames. Findings land
# in fuzz/regressions/TARGET, which the test suite replays. Prints runs and
# speed per target and the total; exits 1 when anything was found.
#   tools/fuzz.sh SECONDS [WORKERS] [TARGET...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: tools/fuzz.sh SECONDS [WORKERS] [TARGET...]}
workers=${2:-1}
[ $# -ge 2 ] && shift 2 || shift $#
targets=${*:-"cept_cells vt100_cells drawing address_page handshake config_file function_keys caret_notation memo_view telnet boards_file"}
out=${ZZ_FUZZ_DIR:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUDUZE_FUZZ=ON >/dev/null
cmake --build "$out" --target fuzz_targets -j 6 >/dev/null

# The frames as the decoder targets take them: settings byte(s), then the page.
frames="$root/../shared/frames"
seedframes() {  # target, header bytes in printf form
    mkdir -p "$out/frame-seeds/$1"
    [ -d "$frames" ] || return 0
    for f in "$frames"/*.cept; do
        # shellcheck disable=SC2059
        { printf "$2"; cat "$f"; } >"$out/frame-seeds/$1/$(basename "$f")"
    done
}
seedframes vt100_cells '\002\140'
seedframes drawing '\201\140'
# CEPT cells take records of (operation, length, block): the page in 255-byte blocks.
mkdir -p "$out/frame-seeds/cept_cells"
if [ -d "$frames" ]; then
    for f in "$frames"/*.cept; do
        n=$(wc -c <"$f")
        at=0
        {
            printf '\000'
            while [ "$at" -lt "$n" ]; do
                len=$((n - at < 255 ? n - at : 255))
                # shellcheck disable=SC2059
                printf "\\000\\$(printf %o "$len")"
                tail -c +$((at + 1)) "$f" | head -c "$len"
                at=$((at + len))
            done
        } >"$out/frame-seeds/cept_cells/$(basename "$f")"
    done
fi

maxlen() {
    case $1 in
        config_file | caret_notation) echo 512 ;;
        address_page | handshake | boards_file) echo 2048 ;;
        telnet) echo 8192 ;;
        function_keys) echo 2600 ;;
        cept_cells | vt100_cells | drawing) echo 2048 ;;
        *) echo 4096 ;;
    esac
}

export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
summary="$out/fuzz-summary.txt"
printf '%-16s %8s %14s %12s %9s\n' target workers runs "exec/s/wkr" findings >"$summary"
found=0
total=0
for t in $targets; do
    corpus="$out/corpus/$t"
    logs="$out/logs/$t"
    mkdir -p "$corpus" "$logs" "$root/fuzz/regressions/$t" "$root/fuzz/seeds/$t"
    rm -f "$logs"/*.log
    before=$(ls "$root/fuzz/regressions/$t" | wc -l)
    dict=""
    case $t in vt100_cells | drawing) dict="-dict=$root/fuzz/vt100.dict" ;; esac
    w=1
    while [ "$w" -le "$workers" ]; do
        # shellcheck disable=SC2086
        "$out/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$(maxlen "$t")" -timeout=10 \
            -print_final_stats=1 $dict -artifact_prefix="$root/fuzz/regressions/$t/" \
            "$corpus" "$root/fuzz/seeds/$t" "$root/fuzz/regressions/$t" \
            $([ -d "$out/frame-seeds/$t" ] && echo "$out/frame-seeds/$t") >"$logs/$w.log" 2>&1 &
        w=$((w + 1))
    done
    wait
    runs=$(cat "$logs"/*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
    speed=$(cat "$logs"/*.log | sed -n 's/^stat::average_exec_per_sec: *//p' | awk '{s += $1; n++} END {print n ? int(s / n) : 0}')
    new=$(($(ls "$root/fuzz/regressions/$t" | wc -l) - before))
    [ "$new" -gt 0 ] && found=1
    total=$((total + runs))
    printf '%-16s %8s %14s %12s %9s\n' "$t" "$workers" "$runs" "$speed" "$new" >>"$summary"
done
printf '%-16s %8s %14s\n' total "" "$total" >>"$summary"
cat "$summary"
exit "$found"
