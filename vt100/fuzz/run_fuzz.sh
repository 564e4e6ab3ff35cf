#!/bin/sh
# Builds the VT100 decoder's libFuzzer target with clang and runs it for a
# bounded time (default 60 s) with the token dictionary beside it. Findings
# land in regressions/, which the test suite replays.
#   vt100/fuzz/run_fuzz.sh [seconds]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
out=${ZZ_FUZZ_DIR:-$root/build-fuzz}
corpus="$out/vt100-corpus"
mkdir -p "$corpus" "$here/regressions"

qt=$(pkg-config --cflags Qt6Core Qt6Gui)
qtlibs=$(pkg-config --libs Qt6Core Qt6Gui)
# shellcheck disable=SC2086
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined $qt -DQT_NO_VERSION_TAGGING -fPIC \
    -DZZ_SOURCE_DIR="\"$root\"" -I"$root" "$here/fuzz_vt100.cpp" "$root"/vt100/*.cpp "$root/screen/image_dc.cpp" \
    "$root/core/old_runtime.cpp" $qtlibs -o "$out/fuzz_vt100"

# A first run starts from a few screens (flags byte, block-size byte, stream)
# rather than from nothing.
if [ -z "$(ls -A "$corpus")" ]; then
    printf '\000\017\033[2J\033[H\033[1;4mTitle\033[0m\r\n' >"$corpus/seed-title"
    printf '\002\005\033[10;20Hx\033[24,1fy\033[99;99Hz\033[5A\033[K\033[1J' >"$corpus/seed-moves"
    printf '\051\060line one\r\nline two\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\033[7mrev\033[m' >"$corpus/seed-scroll"
fi

export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$out/fuzz_vt100" -max_total_time="$seconds" -max_len=4096 -timeout=10 -dict="$here/vt100.dict" \
    -artifact_prefix="$here/regressions/" "$corpus" "$here/regressions"
