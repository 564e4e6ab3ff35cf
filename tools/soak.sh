#!/bin/sh
# Long run: the demo board in chaos mode (random pages in both emulations,
# bursts of random bytes, hang-ups at random times) against the program, which
# gets random keys and answers the dialogs it meets, under Xvfb and openbox, in a network namespace of its own so
# the board's fixed ports are free. Samples the program's memory every minute
# and fails when it grows by more than 5 MB after the first 5 minutes, or when
# the program stops answering.
#
# Usage after a build: tools/soak.sh MINUTES [SEED]; needs xvfb, openbox, xdotool, python3.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
minutes=${1:-}
seed=${2:-1}
case "$minutes" in '' | *[!0-9]*) echo "usage: tools/soak.sh MINUTES [SEED]" >&2; exit 2 ;; esac

if [ "${ZZ_SOAK_INSIDE:-}" != 1 ]; then
    for tool in Xvfb openbox xdotool python3 unshare; do
        command -v "$tool" >/dev/null || { echo "soak: $tool is missing" >&2; exit 2; }
    done
    [ -x build/zuduze ] && [ -x build/tools/board/zuduze-board ] || { echo "soak: build first (tools/dev.sh test)" >&2; exit 2; }
    # A private loopback: root gets a plain network namespace, others a user namespace too.
    if [ "$(id -u)" -eq 0 ]; then ns="unshare -n"; else ns="unshare -rn"; fi
    exec env ZZ_SOAK_INSIDE=1 $ns sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$minutes" "$seed"
fi

work=$(mktemp -d /tmp/zuduze-soak.XXXXXX)
export TMPDIR="$work" XDG_RUNTIME_DIR="$work"
cleanup() {
    for p in ${prog_pid:-} ${board_pid:-} ${wm_pid:-} ${x_pid:-}; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${ZZ_SOAK_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT INT TERM
[ -n "${ZZ_SOAK_KEEP:-}" ] && echo "soak: files in $work" >&2

# A copied folder: the program keeps its data files beside itself.
mkdir "$work/prog"
cp build/zuduze resources/TAV_CEPT.TTF build/tools/board/zuduze-board "$work/prog/"

exec 3>"$work/display"
# -noreset: a server reset when its last client leaves would take the manager's connection with it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
x_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!

"$work/prog/zuduze-board" --chaos "$seed" --hex-log >"$work/board.log" 2>&1 &
board_pid=$!
sleep 0.5
kill -0 "$board_pid" 2>/dev/null || { echo "soak: the board did not start:" >&2; cat "$work/board.log" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$work/prog/zuduze" >"$work/zuduze.log" 2>&1 &
prog_pid=$!
for _ in $(seq 100); do
    ls "$work"/zuduze-* 2>/dev/null | grep -qv '\.lock$' && break
    sleep 0.1
done

# Time in ms until the program's own event loop closes a single-instance
# connection; empty when it did not within 10 s.
probe() {
    python3 - "$work" <<'EOF'
import glob, socket, sys, time
paths = [p for p in glob.glob(sys.argv[1] + "/zuduze-*") if not p.endswith(".lock")]
if not paths:
    sys.exit(1)
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(10)
t = time.monotonic()
try:
    s.connect(paths[0])
    while s.recv(64):
        pass
except ConnectionResetError:
    pass
except OSError:
    sys.exit(1)
print(int((time.monotonic() - t) * 1000))
EOF
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$prog_pid/status" 2>/dev/null || echo 0; }

keys="a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9 Return Return Return BackSpace
      space Up Down Left Right Prior Next F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 Escape
      alt+c alt+c alt+c alt+d alt+1 alt+2 alt+v alt+KP_Add alt+KP_Subtract"
pick() { echo $keys | awk -v r="$(od -An -N2 -tu2 /dev/urandom)" '{ print $(r % NF + 1) }'; }

win=$(xdotool search --sync --limit 1 --onlyvisible --pid "$prog_pid" --name '^T A V     v o r$' 2>/dev/null | head -n1 || true)

# A modal dialog (above all "Collegamento interrotto") takes every key until
# it is answered: each visible window of the program but the main one gets
# Escape, which every dialog takes as its safe answer (never the exit), or
# alt+s ("&Si") right after the soak's own hang-up (alt+d asks "Confermi
# interruzione ?"). An answered dialog mostly means the line is down: alt+c
# connects again at once.
answers=0
confirm=0
answer_dialogs() {
    answered=0
    for id in $(xdotool search --onlyvisible --pid "$prog_pid" 2>/dev/null || true); do
        [ "$id" = "$win" ] && continue
        if [ "$confirm" -eq 1 ]; then key=alt+s; else key=Escape; fi
        xdotool windowactivate --sync "$id" key --clearmodifiers "$key" >/dev/null 2>&1 && answered=1
    done
    [ "$answered" -eq 1 ] || return 0
    answers=$((answers + 1))
    confirm=0
    [ -n "$win" ] && xdotool windowactivate --sync "$win" key --clearmodifiers alt+c >/dev/null 2>&1 || true
}
# The board hangs up 5 to 60 s into a session; the soak hangs up itself every 5 to 12 s.
next_hangup=$(($(date +%s) + 8))
sessions() { grep -c "^board#[0-9]* aperta$" "$work/board.log" || true; }
start=$(date +%s)
end=$((start + minutes * 60))
next_sample=$start
minute=0
base_rss=0
max_rss=0
worst_probe=0
status=0
echo "minute rss_kb probe_ms sessions answers"
while [ "$(date +%s)" -lt "$end" ]; do
    kill -0 "$prog_pid" 2>/dev/null || { echo "soak: the program ended" >&2; status=1; break; }
    if [ "$(date +%s)" -ge "$next_sample" ]; then
        ms=$(probe || true)
        rss=$(rss_kb)
        echo "$minute $rss ${ms:-none} $(sessions) $answers"
        [ -z "$ms" ] && { echo "soak: the program stopped answering" >&2; status=1; break; }
        [ "$ms" -gt "$worst_probe" ] && worst_probe=$ms
        [ "$minute" -eq 5 ] && base_rss=$rss
        [ "$rss" -gt "$max_rss" ] && max_rss=$rss
        if [ "$minute" -gt 5 ] && [ $((rss - base_rss)) -gt 5120 ]; then
            echo "soak: memory grew by $(((rss - base_rss) / 1024)) MB after minute 5" >&2
            status=1
            break
        fi
        minute=$((minute + 1))
        next_sample=$((start + minute * 60))
    fi
    answer_dialogs
    [ -n "$win" ] && xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
    if [ "$(date +%s)" -ge "$next_hangup" ]; then
        xdotool key --clearmodifiers alt+d 2>/dev/null || true
        confirm=1
        next_hangup=$(($(date +%s) + $(od -An -N1 -tu1 /dev/urandom) % 8 + 5))
        sleep 0.3
        answer_dialogs
        confirm=0
        continue
    fi
    xdotool key --clearmodifiers "$(pick)" 2>/dev/null || true
    sleep 0.$(( $(od -An -N1 -tu1 /dev/urandom) % 3 + 1 ))
done
echo "soak: $(sessions) board sessions, $answers dialogs answered"
echo "soak: $minutes min, seed $seed, rss at minute 5 ${base_rss} kB, highest ${max_rss} kB, slowest answer ${worst_probe} ms"
[ "$status" -eq 0 ] && echo "soak: passed"
exit "$status"
