#!/bin/sh
# Set-up, build and run for a Debian 12 machine: "dev.sh run" starts the program
# against the demo board, "dev.sh test" runs the whole test suite headless, plainly
# and under the sanitizers.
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
        board=build/tools/board/zuduze-board
        if [ -x "$board" ]; then
            "$board" &
            board_pid=$!
            trap 'kill $board_pid 2>/dev/null || true' EXIT INT TERM
        fi
        build/zuduze "$@"
        ;;
    *)
        echo "usage: tools/dev.sh run|test" >&2
        exit 2
        ;;
esac
