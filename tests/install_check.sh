#!/bin/sh
# Checks the installed program without root, in a temporary folder: what lands
# where, the validators and lintian when installed (a missing tool is reported
# and skipped), --version, and a start on the offscreen platform that must keep
# the user's files in the XDG folders.
#
#   install_check.sh tree BUILD SOURCE VERSION     cmake --install into a DESTDIR
#   install_check.sh package BUILD SOURCE VERSION  the Debian package, unpacked
set -eu
mode=$1 build=$2 src=$3 version=$4

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zuduze-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; }
have() { command -v "$1" >/dev/null 2>&1; }

# Width and height of a PNG, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'; }

# Rendered manual page, dashes made plain so that it compares with --help and the README.
man_text() {
    LANG=C.UTF-8 MANWIDTH=300 man --warnings -l "$1" 2>"$tmp/man.err" | sed 's/−/-/g; s/‐/-/g; s/–/-/g'
    if [ -s "$tmp/man.err" ]; then fail "$1: groff warnings:"; cat "$tmp/man.err" >&2; fi
}

# Waits up to 10 s for the file $1 while the process $2 runs.
wait_for_file() {
    i=0
    while [ ! -f "$1" ] && [ $i -lt 100 ] && kill -0 "$2" 2>/dev/null; do
        sleep 0.1
        i=$((i + 1))
    done
}

check_tree() {  # $1 = the installed /usr
    r=$1
    for f in bin/zuduze bin/zuduze-board share/zuduze/TAV_CEPT.TTF share/zuduze/TAV_CEPT-LICENSE.txt \
        share/applications/zuduze.desktop share/metainfo/zuduze.metainfo.xml \
        share/doc/zuduze/README.md share/doc/zuduze/copyright share/doc/zuduze/TAV_CEPT-LICENSE.txt; do
        [ -s "$r/$f" ] || fail "missing or empty: $f"
    done
    for p in bin/zuduze bin/zuduze-board; do [ -x "$r/$p" ] || fail "not executable: $p"; done
    # Anything beside the programs in bin/ (the font above all) would make them portable.
    extra=$(ls "$r/bin" | grep -v -x -e zuduze -e zuduze-board || true)
    [ -z "$extra" ] || fail "bin/ holds more than the programs: $extra"
    for s in 16 32 48 64 128 256; do
        icon=$r/share/icons/hicolor/${s}x$s/apps/zuduze.png
        if [ -f "$icon" ]; then
            [ "$(png_size "$icon")" = "${s}x$s" ] || fail "$icon is $(png_size "$icon")"
        else
            fail "missing icon ${s}x$s"
        fi
    done
    # Every screenshot of the metadata is one of the project's own pictures.
    for shot in $(sed -n 's#.*<image>.*/docs/\(.*\)</image>.*#\1#p' "$r/share/metainfo/zuduze.metainfo.xml"); do
        [ -f "$src/docs/$shot" ] || fail "metainfo screenshot docs/$shot is not in the project"
    done
    grep -q "<release version=\"$version\"" "$r/share/metainfo/zuduze.metainfo.xml" ||
        fail "metainfo has no release $version"

    if have desktop-file-validate; then
        desktop-file-validate "$r/share/applications/zuduze.desktop" || fail "desktop-file-validate"
    else
        skip "desktop-file-validate not installed (Debian: desktop-file-utils)"
    fi
    if have appstreamcli; then
        appstreamcli validate --no-net "$r/share/metainfo/zuduze.metainfo.xml" >"$tmp/as.out" 2>&1 ||
            { fail "appstreamcli validate"; cat "$tmp/as.out" >&2; }
    else
        skip "appstreamcli not installed (Debian: appstream)"
    fi
}

check_manuals() {  # $1 = the installed /usr, $2 = suffix of the page files ("" or ".gz")
    r=$1
    if ! have man; then skip "man not installed (Debian: man-db): manual pages not checked"; return; fi
    for prog in zuduze zuduze-board; do
        page=$r/share/man/man1/$prog.1$2
        [ -s "$page" ] || { fail "missing manual page $prog.1$2"; continue; }
        man_text "$page" >"$tmp/$prog.man"
        # Every option that --help lists is in the manual.
        "$r/bin/$prog" --help 2>/dev/null | grep -o -e '--[a-z][a-z-]*' -e '^  -[a-z],' -e '\bkvd\b' |
            sed 's/^  //; s/,$//' | sort -u >"$tmp/$prog.opts"
        [ -s "$tmp/$prog.opts" ] || fail "$prog --help lists no option"
        while read -r opt; do
            grep -q -e "$opt" "$tmp/$prog.man" || fail "$prog.1 does not describe $opt"
        done <"$tmp/$prog.opts"
    done
    # The keys table of the README is in the manual.
    sed -n '/^## Keys/,/^## /p' "$src/README.md" | sed -n 's/^| \([^|]*[^ |]\) *|.*/\1/p' | sed '1,2d' |
        sed 's/−/-/g; s/–/-/g' >"$tmp/keys"
    [ -s "$tmp/keys" ] || fail "no keys table in the README"
    sed -n '/^KEYS/,/^[A-Z]/p' "$tmp/zuduze.man" >"$tmp/keys.man"
    while read -r key; do
        grep -q -F -e "$key" "$tmp/keys.man" || fail "the KEYS of zuduze.1 lack $key"
    done <"$tmp/keys"
    for section in OPTIONS KEYS FILES; do
        grep -q "^$section" "$tmp/zuduze.man" || fail "zuduze.1 has no $section section"
    done
}

check_run() {  # $1 = the installed /usr
    r=$1
    out=$("$r/bin/zuduze" --version 2>&1) || fail "zuduze --version failed"
    [ "$out" = "zuduze $version" ] || fail "zuduze --version printed '$out'"
    out=$("$r/bin/zuduze-board" --version 2>&1) || fail "zuduze-board --version failed"
    [ "$out" = "zuduze-board $version" ] || fail "zuduze-board --version printed '$out'"

    home=$tmp/home
    mkdir -p "$home" && mkdir -m 700 "$tmp/runtime"
    ls -A "$r/bin" >"$tmp/bin.before"
    HOME=$home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_RUNTIME_DIR=$tmp/runtime \
        QT_QPA_PLATFORM=offscreen "$r/bin/zuduze" >"$tmp/run.log" 2>&1 &
    pid=$!
    # The function-key file is written at start-up; the settings at exit.
    wait_for_file "$tmp/config/zuduze/zuduze.key" $pid
    sleep 1
    ls "$tmp/runtime"/zuduze-*.lock >/dev/null 2>&1 || fail "no single-instance lock in XDG_RUNTIME_DIR"
    if kill -0 $pid 2>/dev/null; then
        kill -TERM $pid
        rc=0
        wait $pid || rc=$?
        [ $rc -eq 0 ] || fail "zuduze ended with $rc after SIGTERM"
    else
        wait $pid || true
        fail "zuduze did not keep running"
    fi
    [ -f "$tmp/config/zuduze/zuduze.key" ] || fail "no zuduze.key under XDG_CONFIG_HOME"
    [ -f "$tmp/config/zuduze/zuduze.cfg" ] || fail "no zuduze.cfg under XDG_CONFIG_HOME after the exit"
    [ -d "$tmp/data/zuduze" ] || fail "XDG_DATA_HOME/zuduze not created"
    [ "$(stat -c %a "$tmp/config/zuduze" 2>/dev/null)" = 700 ] || fail "config folder is not the user's alone"
    # The exit gives the lock up; one left behind sends every start down the stale-lock path.
    ! ls "$tmp/runtime"/zuduze-*.lock >/dev/null 2>&1 || fail "the single-instance lock was left after the exit"
    ls -A "$r/bin" | cmp -s - "$tmp/bin.before" || fail "the program wrote beside its executable"
    [ -z "$(ls -A "$home")" ] || fail "files under HOME although the XDG folders were given: $(ls -A "$home")"
    if [ $failures -gt 0 ]; then echo "--- program output:" >&2; cat "$tmp/run.log" >&2; fi

    # The same executable in a folder with the font beside it keeps everything there.
    mkdir "$tmp/portable"
    cp "$r/bin/zuduze" "$r/share/zuduze/TAV_CEPT.TTF" "$tmp/portable/"
    HOME=$home XDG_CONFIG_HOME=$tmp/config2 XDG_RUNTIME_DIR=$tmp/runtime QT_QPA_PLATFORM=offscreen \
        "$tmp/portable/zuduze" >"$tmp/portable.log" 2>&1 &
    pid=$!
    wait_for_file "$tmp/portable/zuduze.key" $pid
    kill -TERM $pid 2>/dev/null || true
    wait $pid || true
    [ -f "$tmp/portable/zuduze.cfg" ] || fail "portable copy: no zuduze.cfg beside the executable"
    [ ! -e "$tmp/config2" ] || fail "portable copy wrote into XDG_CONFIG_HOME"
}

case $mode in
    tree)
        DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >"$tmp/install.log" ||
            { cat "$tmp/install.log" >&2; exit 1; }
        r=$tmp/root/usr
        check_tree "$r"
        check_manuals "$r" ""
        check_run "$r"
        ;;
    package)
        for t in cpack dpkg-deb dpkg-shlibdeps; do
            have $t || { skip "$t not installed (Debian: dpkg-dev): package not built"; exit 0; }
        done
        cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 ||
            { cat "$tmp/cpack.log" >&2; exit 1; }
        deb=$tmp/pkg/zuduze_${version}_$(dpkg --print-architecture).deb
        [ -f "$deb" ] || { ls "$tmp/pkg" >&2; fail "no $(basename "$deb")"; exit 1; }
        field() { dpkg-deb -f "$deb" "$1"; }
        field Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries: $(field Depends)"
        [ "$(field Section)" = comm ] || fail "Section is '$(field Section)'"
        field Maintainer | grep -q '<.*@.*>' || fail "Maintainer is '$(field Maintainer)'"
        [ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"
        dpkg-deb -c "$deb" | grep ' ./usr/share/doc/zuduze/copyright$' >/dev/null || fail "no copyright file"
        if have lintian; then
            lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.out" 2>&1 ||
                { fail "lintian reports errors"; }
            cat "$tmp/lintian.out"
        else
            skip "lintian not installed: package not linted"
        fi
        dpkg-deb -x "$deb" "$tmp/root"
        r=$tmp/root/usr
        check_tree "$r"
        check_manuals "$r" ".gz"
        check_run "$r"
        ;;
    *)
        echo "usage: $0 tree|package BUILD SOURCE VERSION" >&2
        exit 2
        ;;
esac

[ $failures -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install check ($mode) passed"
