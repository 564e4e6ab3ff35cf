#!/bin/bash
# ZUDUZE beside real terminals (st, alacritty, xterm) on one virtual display:
# start-up from exec to the first drawn window and the memory then, and the
# throughput of the VT100 streams of ../shared/perf — ZUDUZE receiving them
# from the demo board over loopback until its last drawn frame, the others
# showing them with cat — 80 x 24 at 12 points, rounds interleaved. Prints
# MB/s (10^6 bytes) and ZUDUZE's ratio to each. See docs/DEVELOPING.md.
#
# Usage: tools/terminals/compare.sh [--build DIR] [--mb N] [--rounds N] [--starts N]
#   --build   a configured and built tree (build-rel: Release)
#   --mb      megabytes per stream (10)       --rounds  throughput rounds (3)
#   --starts  start-up rounds (10)
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build-rel
SHARED=${ZZ_SHARED_DIR:-$ROOT/../shared}
MB=10 ROUNDS=3 STARTS=10
while [ $# -gt 0 ]; do
    case $1 in
        --build) BUILD=$(cd "$2" && pwd); shift 2 ;;
        --mb) MB=$2; shift 2 ;;
        --rounds) ROUNDS=$2; shift 2 ;;
        --starts) STARTS=$2; shift 2 ;;
        *) echo "usage: $0 [--build DIR] [--mb N] [--rounds N] [--starts N]" >&2; exit 2 ;;
    esac
done
ARGS=(--build "$BUILD" --mb "$MB" --rounds "$ROUNDS" --starts "$STARTS")
ZZ=$BUILD/zuduze BOARD=$BUILD/tools/board/zuduze-board PROBE=$BUILD/tools/terminals/first_paint
for f in "$ZZ" "$BOARD" "$PROBE"; do
    [ -x "$f" ] || { echo "compare.sh: $f is not built (cmake --build $BUILD)" >&2; exit 1; }
done

# Outside the namespace (it has no network): what is missing is installed first.
if [ -z "${ZZ_COMPARE_NET:-}" ]; then
    missing=""
    for p in stterm alacritty xterm xvfb openbox; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    if [ -n "$missing" ] && [ "$(id -u)" -eq 0 ]; then
        echo "installing:$missing"
        apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing >/dev/null
    fi
    # A private network namespace keeps the runs apart from every other
    # program on the machine; without one, loopback ports the system picks.
    if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
        exec unshare -n env ZZ_COMPARE_NET=private "$0" "${ARGS[@]}"
    fi
    ZZ_COMPARE_NET=host
fi
if [ "$ZZ_COMPARE_NET" = private ]; then
    ip link set lo up
    NET="a private network namespace"
else
    NET="the machine's loopback, ports chosen by the system (no private network namespace here)"
fi

TMP=$(mktemp -d /tmp/zz-compare.XXXXXX)
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$TMP"
}
trap cleanup EXIT

median() { sort -g | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]; else print ""}'; }

# The streams, made as ../shared/perf makes them.
[ -f "$SHARED/perf/make_streams.py" ] || { echo "compare.sh: no $SHARED/perf/make_streams.py" >&2; exit 1; }
(cd "$TMP" && python3 "$SHARED/perf/make_streams.py" "$MB" >/dev/null) || exit 1
STREAMS="vt_app vt_plain"

# One display for everything, a number the server picks; a black root, so an
# undrawn window is one colour.
exec 5>"$TMP/display"
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -br >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$TMP/display")
openbox >/dev/null 2>&1 &
PIDS+=($!)
sleep 1.5
export XDG_RUNTIME_DIR=$TMP/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ZUDUZE portable in a folder of its own: VT100 at 12 points, grey.
mkdir "$TMP/zz"
cp "$ZZ" "$BUILD/TAV_CEPT.TTF" "$TMP/zz/"
zz_settings() { printf '000070112' >"$TMP/zz/zuduze.cfg"; }

FONT="DejaVu Sans Mono"
term_cmd() {  # NAME -> CMD: the terminal at 80 x 24, 12 points, ending with -e
    case $1 in
        st) CMD=(stterm -g 80x24 -f "$FONT:size=12" -e) ;;
        alacritty) CMD=(alacritty -o font.size=12 -o "font.normal.family=$FONT" -o window.dimensions.columns=80
                        -o window.dimensions.lines=24 -e) ;;
        xterm) CMD=(xterm -fa "$FONT" -fs 12 -geometry 80x24 -e) ;;
    esac
}
export LIBGL_ALWAYS_SOFTWARE=1  # alacritty draws with GL; Xvfb has only Mesa's software one
TERMS=""
for t in st alacritty xterm; do
    term_cmd $t
    if ! command -v "${CMD[0]}" >/dev/null; then echo "skipped $t: not installed"; continue; fi
    if "$PROBE" --timeout 20000 --rss-after 0 "${CMD[@]}" cat >/dev/null 2>"$TMP/$t.err"; then
        TERMS="$TERMS $t"
    else
        echo "skipped $t: it drew no window here ($(head -c 200 "$TMP/$t.err"))"
    fi
done

run_term() {  # NAME ARGS...: the terminal command with its arguments
    term_cmd "$1"
    shift
    "${CMD[@]}" "$@"
}

# ---- start-up and memory ----------------------------------------------------
start_of() {  # NAME -> "ms rss_kb window"
    local out
    if [ "$1" = zuduze ]; then
        zz_settings
        out=$("$PROBE" --rss-after 300 "$TMP/zz/zuduze" 2>/dev/null)
    else
        term_cmd "$1"
        out=$("$PROBE" --rss-after 300 "${CMD[@]}" cat 2>/dev/null)
    fi
    echo "$out" | sed -n 's/first_paint_ms=\([0-9.]*\) rss_kb=\([0-9]*\) window=\(.*\)/\1 \2 \3/p'
}
for r in $(seq "$STARTS"); do
    for t in zuduze $TERMS; do start_of $t >>"$TMP/start.$t"; done
done

# ---- throughput ---------------------------------------------------------------
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

zz_stream() {  # STREAM -> MB/s, or nothing
    local file=$TMP/$1.bin log=$TMP/frames.log blog=$TMP/board.log port bpid zpid
    port=$(free_port)
    rm -f "$log" "$blog"
    zz_settings
    "$BOARD" --board-port "$port" --page-port "$(free_port)" --stream "$file" >"$blog" 2>&1 &
    bpid=$!
    for _ in $(seq 50); do grep -q pronta "$blog" 2>/dev/null && break; sleep 0.1; done
    if ! grep -q pronta "$blog"; then kill $bpid 2>/dev/null; echo "board: $(cat "$blog")" >&2; return; fi
    ZUDUZE_FRAME_LOG=$log "$TMP/zz/zuduze" --board "127.0.0.1:$port" >/dev/null 2>&1 &
    zpid=$!
    for _ in $(seq 3000); do grep -q "flusso inviato" "$blog" && break; sleep 0.1; done
    # Then until the frames stop: the last one drawn holds the last byte.
    local size=-1
    while [ "$(stat -c %s "$log" 2>/dev/null || echo 0)" != "$size" ]; do
        size=$(stat -c %s "$log" 2>/dev/null || echo 0)
        sleep 1
    done
    kill -TERM $zpid 2>/dev/null
    wait $zpid 2>/dev/null
    kill $bpid 2>/dev/null
    wait $bpid 2>/dev/null
    local start bytes
    read -r bytes start < <(sed -n 's/.*flusso di \([0-9]*\) byte da \([0-9]*\) us.*/\1 \2/p' "$blog")
    [ -n "${start:-}" ] && [ -s "$log" ] || { echo "zuduze: no stream drawn" >&2; return; }
    awk -v s="$start" -v n="$bytes" '
        { t[NR] = $1; b[NR] = $2; if ($2 > max) max = $2 }
        END { for (i = 1; i <= NR; i++) if (b[i] == max && t[i] >= s) { printf "%.1f\n", n / (t[i] - s); exit } }' "$log"
}

term_stream() {  # NAME STREAM -> MB/s, or nothing
    local t=$1 file=$TMP/$2.bin out=$TMP/cat.ns pid
    rm -f "$out"
    # The pause lets the window settle; only the cat is timed.
    run_term "$t" sh -c 'sleep 0.5; s=$(date +%s%N); cat "$1"; e=$(date +%s%N); echo $((e - s)) >"$2"' sh "$file" "$out" \
        >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 3000); do [ -s "$out" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    sleep 0.2
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    [ -s "$out" ] && awk -v n="$(stat -c %s "$file")" '{printf "%.1f\n", n * 1000 / $1}' "$out"
}

for r in $(seq "$ROUNDS"); do
    for s in $STREAMS; do
        zz_stream $s >>"$TMP/tp.zuduze.$s"
        for t in $TERMS; do term_stream $t $s >>"$TMP/tp.$t.$s"; done
    done
done

# ---- report -------------------------------------------------------------------
echo "ZUDUZE beside real terminals: $(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo "Xvfb 1920 x 1080 x 24 with openbox, in $NET; 80 x 24 at 12 points ($FONT for the others)"
echo "ZUDUZE: $(basename "$BUILD"), VT100 12 points; medians of $STARTS starts and $ROUNDS rounds, interleaved"
echo
zz_ms=$(cut -d' ' -f1 "$TMP/start.zuduze" 2>/dev/null | median)
printf '%-10s %14s %10s %12s %14s\n' "" "first paint" "RSS" "window" "ZUDUZE's ratio"
for t in zuduze $TERMS; do
    ms=$(cut -d' ' -f1 "$TMP/start.$t" 2>/dev/null | median)
    rss=$(cut -d' ' -f2 "$TMP/start.$t" 2>/dev/null | median)
    win=$(cut -d' ' -f3 "$TMP/start.$t" 2>/dev/null | sort | uniq -c | sort -rn | awk 'NR == 1 {print $2}')
    ratio=$(awk -v a="$zz_ms" -v b="$ms" 'BEGIN { if (b > 0) printf "%.2f x", a / b }')
    printf '%-10s %11s ms %7.1f MB %12s %14s\n' "$t" "$ms" "$(awk -v k="${rss:-0}" 'BEGIN {print k / 1024}')" "$win" "$ratio"
done
echo
printf '%-10s' ""
for s in $STREAMS; do printf ' %24s' "$s ($MB MB)"; done
echo
for t in zuduze $TERMS; do
    printf '%-10s' "$t"
    for s in $STREAMS; do
        v=$(median <"$TMP/tp.$t.$s" 2>/dev/null)
        z=$(median <"$TMP/tp.zuduze.$s" 2>/dev/null)
        if [ -z "$v" ]; then printf ' %24s' "-"; continue; fi
        if [ $t = zuduze ]; then printf ' %19s MB/s' "$v"; continue; fi
        printf ' %9s MB/s, %6s' "$v" "$(awk -v a="${z:-0}" -v b="$v" 'BEGIN { if (b > 0) printf "%.2f x", a / b }')"
    done
    echo
done
echo "(ratio: ZUDUZE's start-up time over theirs; ZUDUZE's MB/s over theirs)"
