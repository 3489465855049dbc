#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the layout, the desktop
# entry, the metainfo and the launcher's choice of data folder; then builds the
# Debian package, checks what it holds and starts the program from its menu entry.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
app=io.github.nimu.Nimu

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
check_file() { [[ -f $1 ]] || fail "missing $1"; }
check_exec() { [[ -f $1 && -x $1 ]] || fail "missing or not executable: $1"; }

# Every start gets its own runtime directory and home, so nothing of the user's is touched.
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$tmp/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XDG_DATA_HOME

# The program's socket for a folder: named after the folder's canonical path.
socket_of() {
    local key
    key=$(printf '%s' "$(readlink -f "$1")" | sha256sum | cut -c1-32)
    echo "$XDG_RUNTIME_DIR/nimu-$key.sock"
}

# Starts a command from a folder in the background and waits until the program owns the folder
# it was meant to use (its socket listens and it has made data/), then ends it.
#   expect_started_in WANT FROM COMMAND...
expect_started_in() {
    local want=$1 from=$2
    shift 2
    (cd "$from" && exec "$@") >"$tmp/out" 2>&1 &
    local pid=$!
    pids+=("$pid")
    started() { [[ -d $want/data && -S $(socket_of "$want") ]]; }
    for _ in $(seq 300); do
        started && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if started; then
        kill -0 "$pid" 2>/dev/null || fail "program ended at once in $want: $(cat "$tmp/out")"
    else
        fail "program did not start in $want: $(cat "$tmp/out")"
    fi
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# --- install into a prefix ---------------------------------------------------
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
check_exec "$prefix/bin/nimu"
check_exec "$prefix/lib/nimu/nimu"
check_file "$prefix/lib/nimu/print.xlt"
desktop=$prefix/share/applications/$app.desktop
metainfo=$prefix/share/metainfo/$app.metainfo.xml
check_file "$desktop"
check_file "$prefix/share/man/man1/nimu.1.gz"
check_file "$prefix/share/man/ja/man1/nimu.1.gz"
check_file "$metainfo"
check_file "$prefix/share/icons/hicolor/scalable/apps/$app.svg"
for size in 16 22 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x$size/apps/$app.png
    if [[ ! -f $png ]]; then
        fail "missing $png"
    elif ! file "$png" | grep -q "PNG image data, $size x $size"; then
        fail "$png is not a $size x $size PNG"
    fi
done

desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" >"$tmp/validate" 2>&1 ||
    fail "appstreamcli validate: $(cat "$tmp/validate")"

# The menu entry resolves: its program lies in bin, its icon in the theme, and the metainfo
# names it.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -x $prefix/bin/${exec_line%% *} ]] || fail "Exec=$exec_line is not in $prefix/bin"
[[ -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "Icon=$icon has no file"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $app.desktop"

# --- the launcher's data folder ------------------------------------------------
export HOME=$tmp/home
mkdir -p "$HOME" "$tmp/elsewhere"
expect_started_in "$HOME/.local/share/nimu" "$tmp/elsewhere" "$prefix/bin/nimu"
[[ $(stat -c %a "$HOME/.local/share/nimu") == 700 ]] || fail "new data folder is not private"
[[ -z $(ls -A "$tmp/elsewhere") ]] || fail "launcher wrote into the folder it was started from"

# A folder with the files of an older installation is used where it is.
mkdir -p "$tmp/old/data" "$tmp/old2/data"
printf '[Nimu]\r\n' >"$tmp/old/nimu.ini"
printf '#<@cal>01\r\nx\r\n#<@cal>99\r\n' >"$tmp/old2/data/200004.cal"
expect_started_in "$tmp/old" "$tmp/old" "$prefix/bin/nimu"
expect_started_in "$tmp/old2" "$tmp/old2" "$prefix/bin/nimu"

# A folder named data of some other program is not taken for Nimu's.
mkdir -p "$tmp/other/data"
XDG_DATA_HOME=$tmp/xdg expect_started_in "$tmp/xdg/nimu" "$tmp/other" "$prefix/bin/nimu"
[[ -z $(ls -A "$tmp/other/data") ]] || fail "launcher used a foreign data folder"

mkdir -p "$tmp/given"
expect_started_in "$tmp/given" "$tmp" "$prefix/bin/nimu" "$tmp/given"
status=0
timeout 10 "$prefix/bin/nimu" "$tmp/missing" 2>/dev/null || status=$?
[[ $status == 2 ]] || fail "launcher given a missing folder ended with $status, not 2"
[[ ! -e $tmp/missing ]] || fail "launcher created a folder it was given"

# --- the Debian package -----------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack" 2>&1 ||
    {
        cat "$tmp/cpack" >&2
        fail "cpack"
    }
deb=$(find "$tmp/pkg" -maxdepth 1 -name 'nimu_*.deb' | head -n 1)
if [[ -z $deb ]]; then
    fail "no .deb built"
else
    dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/contents"
    wanted=(./usr/bin/nimu ./usr/lib/nimu/nimu ./usr/lib/nimu/print.xlt
        "./usr/share/applications/$app.desktop" "./usr/share/metainfo/$app.metainfo.xml"
        "./usr/share/icons/hicolor/scalable/apps/$app.svg"
        "./usr/share/icons/hicolor/48x48/apps/$app.png" ./usr/share/man/man1/nimu.1.gz)
    for path in "${wanted[@]}"; do
        grep -qxF "$path" "$tmp/contents" || fail "package lacks $path"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    recommends=$(dpkg-deb -f "$deb" Recommends)
    for dep in libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n fonts-ipafont-gothic \
        fonts-ipafont-mincho; do
        [[ $depends == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
    done
    for rec in libreoffice-calc fcitx5-frontend-qt6; do
        [[ $recommends == *"$rec"* ]] || fail "Recommends lacks $rec: $recommends"
    done
    # A start loads no network library (the single-instance socket is a plain local one).
    [[ $depends != *libqt6network* ]] || fail "Depends names Qt's network library: $depends"
    # The export plugin's office libraries come with the office: recommended, not required.
    [[ $depends != *libuno* ]] || fail "Depends names the office's libraries: $depends"

    # The unpacked package starts from its menu entry.
    root=$tmp/root
    dpkg -x "$deb" "$root"
    file "$root/usr/lib/nimu/nimu" | grep -q ', stripped' || fail "the packaged program is not stripped"
    read -ra command <<<"$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app.desktop")"
    PATH=$root/usr/bin:$PATH HOME=$tmp/home2 \
        expect_started_in "$tmp/home2/.local/share/nimu" "$tmp/home" "${command[@]}"
fi

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install layout, desktop entry, metainfo, launcher and package: all checks passed"
