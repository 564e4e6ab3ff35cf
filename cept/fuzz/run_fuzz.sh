#!/bin/sh
# Builds the CEPT decoder's libFuzzer target with clang and runs it for a
# bounded time (default 60 s), seeded with the shared viewdata frames when
# they are present. Findings land in regressions/, which the test suite replays.
#   cept/fuzz/run_fuzz.sh [seconds]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
out=${ZZ_FUZZ_DIR:-$root/build-fuzz}
mkdir -p "$out/corpus" "$here/regressions"

qt=$(pkg-config --cflags Qt6Core Qt6Gui)
# shellcheck disable=SC2086
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined $qt -DQT_NO_VERSION_TAGGING -fPIC \
    -I"$root" "$here/cept_fuzz.cpp" "$root"/cept/*.cpp "$root/core/old_runtime.cpp" -o "$out/cept_fuzz"

seeds=""
[ -d "$root/../shared/frames" ] && seeds="$root/../shared/frames"
# shellcheck disable=SC2086
"$out/cept_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$here/regressions/" "$out/corpus" $seeds "$here/regressions"
