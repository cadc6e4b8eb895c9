#!/usr/bin/env bash
# Builds the Debian packages of a build tree with scripts/package, checks what they hold and
# depend on, unpacks them into a temporary root and starts the unpacked program there in both
# roles: the main window through the menu entry's command, the player with a package file in
# the program directory. Needs a display (the suite runs under Xvfb).
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2

if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no display"
    exit 77
fi
for tool in dpkg-deb dpkg-shlibdeps xdotool desktop-file-validate readelf; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/yarlo-package-XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

started=$SECONDS
if ! YARLO_BUILD_DIR=$build_dir "$source_dir/scripts/package" "$work/out" >"$work/package.log" 2>&1; then
    cat "$work/package.log"
    exit 1
fi
echo "packages built in $((SECONDS - started)) s"
program=$(find "$work/out" -name 'yarlo_*.deb')
tools=$(find "$work/out" -name 'yarlo-tools_*.deb')
[ -f "$program" ] && [ -f "$tools" ] || { ls -l "$work/out"; exit 1; }
echo "$(basename "$program") $(stat -c %s "$program") bytes, $(basename "$tools") $(stat -c %s "$tools") bytes"

# --- what the packages hold: exactly these files and links ----------------------------------
entries() {
    # "path" for files, "path -> target" for links; directories left out
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | sort
}
expect_entries() {
    local deb=$1
    shift
    local want got
    want=$(printf '%s\n' "$@" | sort)
    got=$(entries "$deb")
    if [ "$got" != "$want" ]; then
        fail "$(basename "$deb") holds other files than expected:"
        diff <(echo "$want") <(echo "$got") || true
    fi
}
icons=()
for size in 16 24 32 48 64 128; do
    icons+=("./usr/share/icons/hicolor/${size}x${size}/apps/yarlo.png")
done
expect_entries "$program" \
    "./usr/bin/yarlo -> ../lib/yarlo/yarlo" \
    ./usr/lib/yarlo/yarlo \
    ./usr/lib/yarlo/libapp.so \
    "./usr/lib/yarlo/yarlo-repack.bin -> /etc/yarlo/yarlo-repack.bin" \
    "./usr/lib/yarlo/app_icon.ico -> /etc/yarlo/app_icon.ico" \
    ./usr/share/applications/yarlo.desktop \
    "${icons[@]}"
dpkg-deb -c "$program" >"$work/program.contents"
grep -q ' \./etc/yarlo/$' "$work/program.contents" || fail "no /etc/yarlo directory"
expect_entries "$tools" \
    "./usr/bin/yarlo-devserver -> ../lib/yarlo/yarlo-devserver" \
    "./usr/bin/yarlo-repack -> ../lib/yarlo/yarlo-repack" \
    ./usr/lib/yarlo/yarlo-devserver \
    ./usr/lib/yarlo/yarlo-repack

# --- what they depend on: the scan's libraries and the ones loaded at run time -----------------
depends() {
    dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ *(.*//'
}
for name in libmpv2 qml6-module-qtquick qml6-module-qtquick-controls \
    qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtquick-shapes \
    qml6-module-qtqml-workerscript qml6-module-qt5compat-graphicaleffects fonts-noto-cjk \
    libqt6gui6 libqt6quick6 libssl3 libsqlite3-0; do
    depends "$program" | grep -qx "$name" || fail "yarlo does not depend on $name"
done
for name in ffmpeg libqt6core6 libsqlite3-0; do
    depends "$tools" | grep -qx "$name" || fail "yarlo-tools does not depend on $name"
done
[ "$(dpkg-deb -f "$program" Version)" = "1.0.0+1" ] || fail "version $(dpkg-deb -f "$program" Version)"

# --- unpacked into a temporary root -------------------------------------------------------------
root=$work/root
dpkg-deb -x "$program" "$root"
dpkg-deb -x "$tools" "$root"
desktop-file-validate "$root/usr/share/applications/yarlo.desktop" || fail "the menu entry does not validate"
# The program directory only, in the package and in the build tree's bin/ (the same layout,
# run from there by the scripts): an empty entry would read as the current directory.
for exe in yarlo libapp.so yarlo-devserver yarlo-repack; do
    for dir in "$root/usr/lib/yarlo" "$build_dir/bin"; do
        runpath=$(readelf -d "$dir/$exe" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
        [ "$runpath" = '$ORIGIN' ] || fail "$dir/$exe has the run path '$runpath'"
    done
done

export YARLO_DATA_DIR=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$YARLO_DATA_DIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset LD_LIBRARY_PATH

# Starts a command in the background and waits for its first visible window; prints
# "pid<TAB>title<TAB>geometry", or nothing when no window came.
window_of() {
    "$@" >"$work/program.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 1 150); do
        local id
        id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            local geometry
            geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
            printf '%s\t%s\t%s\n' "$pid" "$(xdotool getwindowname "$id")" "$geometry"
            return
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    cat "$work/program.log" >&2
}
stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
uses_unpacked_library() {
    grep -q " $root/usr/lib/yarlo/libapp.so$" "/proc/$1/maps"
}

# The main role, as the menu entry starts it.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/yarlo.desktop")
read -r -a command <<<"$exec_line"
main=$(window_of env PATH="$root/usr/bin:$PATH" "${command[@]}")
if [ -z "$main" ]; then
    fail "the menu entry's command ($exec_line) showed no window"
else
    IFS=$'\t' read -r pid title geometry <<<"$main"
    uses_unpacked_library "$pid" || fail "the main window runs on another libapp.so"
    # The program directory's package file is a link into /etc/yarlo, which holds none here.
    if [ ! -e /etc/yarlo/yarlo-repack.bin ]; then
        [ "$title" = "Yarlo" ] || fail "main window titled '$title'"
    fi
    [ "$geometry" = "1440x900" ] || fail "main window of $geometry"
    stop "$pid"
fi

# A package file beside the executable (replacing the link, so that nothing is written into
# this machine's /etc) names the player window.
rm "$root/usr/lib/yarlo/yarlo-repack.bin"
"$root/usr/bin/yarlo-repack" write --out "$root/usr/lib/yarlo/yarlo-repack.bin" \
    --app-name "包测试" --backend-txt-url http://127.0.0.1:9/backend.txt >/dev/null
url=$(printf 'http://127.0.0.1:9/a.mp4' | base64 -w0 | tr '+/' '-_')
player=$(window_of "$root/usr/bin/yarlo" --player --url "$url")
if [ -z "$player" ]; then
    fail "the player role showed no window"
else
    IFS=$'\t' read -r pid title geometry <<<"$player"
    uses_unpacked_library "$pid" || fail "the player runs on another libapp.so"
    [ "$title" = "包测试" ] || fail "player window titled '$title'"
    [ "$geometry" = "1280x760" ] || fail "player window of $geometry"
    stop "$pid"
fi

if [ "$failures" -gt 0 ]; then
    echo "package test: $failures failure(s)"
    exit 1
fi
echo "package test: passed in $((SECONDS - started)) s"
