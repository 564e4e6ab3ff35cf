#!/bin/sh
# Prints how often each folder includes each other folder, and with --check
# fails when a file includes a folder at its own level or above it.
# Levels, bottom up: core; screen; cept, vt100, store, font; net; dialogs; app.
set -eu
cd "$(dirname "$0")/.."
check=0
[ "${1:-}" = "--check" ] && check=1

find core screen cept vt100 store font net dialogs app -name '*.cpp' -o -name '*.h' | sort |
awk -v check="$check" '
function level(d) {
    if (d == "core") return 0
    if (d == "screen") return 1
    if (d == "cept" || d == "vt100" || d == "store" || d == "font") return 2
    if (d == "net") return 3
    if (d == "dialogs") return 4
    if (d == "app") return 5
    return -1
}
BEGIN { n = split("app dialogs net cept vt100 store font screen core", order, " ") }
{
    file = $0
    split(file, parts, "/")
    from = parts[1]
    while ((getline line < file) > 0) {
        if (line !~ /^#include "[a-z0-9_]+\//) continue
        to = line
        sub(/^#include "/, "", to)
        sub(/\/.*/, "", to)
        if (level(to) < 0) continue
        count[from, to]++
        if (to != from && level(to) >= level(from)) {
            bad++
            print "upward include: " file " -> " to > "/dev/stderr"
        }
    }
    close(file)
}
END {
    printf "%-8s", "from\\to"
    for (j = 1; j <= n; j++) printf " %7s", order[j]
    printf "\n"
    for (i = 1; i <= n; i++) {
        printf "%-8s", order[i]
        for (j = 1; j <= n; j++) {
            c = count[order[i], order[j]]
            printf " %7s", (c ? c : ".")
        }
        printf "\n"
    }
    if (check && bad) { print bad " upward include(s)" > "/dev/stderr"; exit 1 }
}'
