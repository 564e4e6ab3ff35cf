#!/bin/sh
# Set-up, build and run for a Debian 12 machine: "dev.sh run" starts the program
# against the demo board, "dev.sh test" runs the whole test suite headless, plainly
# and under the sanitizers, "dev.sh board" starts the built demo board alone
# ("dev.sh board --service [--telnet]" adds its service mode on port 6502).
set -eu
cd "$(dirname "$0")/.."

PACKAGES="cmake make g++ qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libgtest-dev libbenchmark-dev fonts-dejavu-core dpkg-dev desktop-file-utils appstream lintian man-db"
# The tests of real windows: a virtual display, a window manager, key input and property reading.
PACKAGES="$PACKAGES xvfb openbox xdotool x11-utils"

install_missing() {
    missing=""
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $missing
}

build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$(nproc)"
}

# The same suite again under AddressSanitizer, LeakSanitizer and UBSan, in a
# tree of its own; run after the plain one so the two never share the CPU.
sanitized_test() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUDUZE_SANITIZE=ON >/dev/null
    cmake --build build-asan -j "$(nproc)"
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
    QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
}

# Who listens on a TCP port: "name (pid N)" where the system tells, else "".
port_holder() {
    holder=""
    if command -v ss >/dev/null 2>&1; then
        holder=$(ss -Hltnp "sport = :$1" 2>/dev/null |
            sed -n 's/.*users:(("\([^"]*\)",pid=\([0-9]*\).*/\1 (pid \2)/p' | head -n 1)
    fi
    if [ -z "$holder" ] && command -v fuser >/dev/null 2>&1; then
        pid=$(fuser -n tcp "$1" 2>/dev/null | awk '{print $1}')
        [ -n "$pid" ] && holder="$(ps -o comm= -p "$pid" 2>/dev/null) (pid $pid)"
    fi
    echo "$holder"
}

# Starts the demo board in the background and waits until it listens; when it
# cannot (a port taken), says why and ends the script: the program could not connect.
start_board() {
    board=${ZZ_BOARD:-build/tools/board/zuduze-board}
    if [ ! -x "$board" ]; then
        echo "dev.sh: the demo board $board was not built" >&2
        exit 1
    fi
    board_log=$(mktemp)
    # First the reason shown when it cannot start; the rest are the board's switches.
    why=${1:-}
    shift $(( $# > 0 ? 1 : 0 ))
    "$board" "$@" >"$board_log" 2>&1 &
    board_pid=$!
    tail_pid=""
    trap 'kill $board_pid $tail_pid 2>/dev/null || true; rm -f "$board_log"' EXIT
    trap 'exit 130' INT TERM
    tries=0
    until grep -q "pronta" "$board_log"; do
        tries=$((tries + 1))
        if ! kill -0 "$board_pid" 2>/dev/null || [ "$tries" -gt 100 ]; then
            kill "$board_pid" 2>/dev/null || true
            echo "dev.sh: the demo board did not start: $(tail -n 1 "$board_log")" >&2
            for port in 8080 4736 6502; do
                if grep -q "porta $port" "$board_log"; then
                    holder=$(port_holder "$port")
                    echo "dev.sh: port $port is taken${holder:+ by $holder}; free it and try again" >&2
                fi
            done
            [ -n "$why" ] && echo "dev.sh: $why" >&2
            exit 1
        fi
        sleep 0.1
    done
    # Its lines go on showing beside the program's.
    tail -n +1 -f "$board_log" &
    tail_pid=$!
}

case "${1:-}" in
    test)
        install_missing
        build
        QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$(nproc)"
        sanitized_test
        ;;
    run)
        shift
        install_missing
        build
        start_board "the program was not started (it could not reach the board)"
        build/zuduze "$@"
        ;;
    board)
        shift
        start_board "" "$@"
        wait "$board_pid"
        ;;
    *)
        echo "usage: tools/dev.sh run|test|board [--service [--telnet]]" >&2
        exit 2
        ;;
esac
