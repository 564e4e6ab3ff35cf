#!/bin/sh
# Writes docs/FILES.md: every source file with the line that opens it.
set -eu
cd "$(dirname "$0")/.."
# The hand-written part at the top (the routes) is kept: everything before
# the line that opens the generated part.
marker="Every source file and what it holds"
head=""
[ -f docs/FILES.md ] && head=$(awk -v m="$marker" 'index($0, m) == 1 { exit } { print }' docs/FILES.md)
[ -n "$head" ] || head="# File map"
{
    printf '%s\n\n' "$head" | cat -s
    echo "Every source file and what it holds (from its opening comment; regenerate with \`tools/file_map.sh\`)."
    for dir in core app net screen cept vt100 store font dialogs fuzz tools tools/board tools/terminals tests bench; do
        files=$(git ls-files "$dir" | grep -E '^[^/]+(/board|/terminals)?/[^/]+\.(cpp|h|py|sh)$' | grep "^$dir/[^/]*$" | sort -V || true)
        [ -z "$files" ] && continue
        echo
        echo "## $dir/"
        echo
        echo "| file | what it holds |"
        echo "|---|---|"
        for f in $files; do
            # The opening comment block, joined into one line.
            line=$(awk '/^#!/ && NR == 1 { next } /^(\/\/|#) / { sub(/^(\/\/|#) /, ""); printf "%s ", $0; next } { exit }' "$f" |
                sed -E 's/ +$//; s/\|/\\|/g')
            echo "| \`${f#"$dir"/}\` | $line |"
        done
    done
} > docs/FILES.md
