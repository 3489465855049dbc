#!/usr/bin/env bash
# Japanese input through real input methods: Mozc on IBus and on fcitx5, under Xvfb with a
# window manager and a session bus of its own. The program is driven with X key and mouse
# events and the month file is compared as bytes.
#
# Usage: input_methods.sh PATH/TO/nimu
# Exits 77 (skipped) with the reason where the machine does not allow the test. Mozc refuses to
# run as root, so as root a system user is created for the test. Everything started runs in a
# PID namespace of its own: nothing outlives the test, also when it fails or times out.
set -uo pipefail

readonly SKIPPED=77
skip() {
    echo "SKIPPED: $*"
    exit $SKIPPED
}

# ---- outside: checks, the test user, the namespace -------------------------------------------

outer() {
    local nimu
    nimu=$(readlink -f "${1:-}")
    if [[ ! -f $nimu || ! -x $nimu ]]; then
        echo "usage: $0 PATH/TO/nimu"
        exit 2
    fi
    [[ $(uname -s) == Linux ]] || skip "needs Linux"
    local missing=() tool
    for tool in Xvfb openbox xdotool xprop xmodmap dbus-daemon dbus-send unshare setpriv iconv \
        cmp timeout; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    ((${#missing[@]} == 0)) ||
        skip "missing ${missing[*]} (the packages are in tools/debian-packages-test.txt)"

    local frameworks=() plugins='/usr/lib/*/qt6/plugins/platforminputcontexts'
    if command -v ibus-daemon >/dev/null && [[ -x /usr/lib/ibus-mozc/ibus-engine-mozc ]] &&
        compgen -G "$plugins/libibusplatforminputcontextplugin.so" >/dev/null; then
        frameworks+=(ibus)
    else
        echo "IBus left out: needs ibus, ibus-mozc and Qt's IBus plugin"
    fi
    if command -v fcitx5 >/dev/null && [[ -e /usr/share/fcitx5/addon/mozc.conf ]] &&
        compgen -G "$plugins/libfcitx5platforminputcontextplugin.so" >/dev/null; then
        frameworks+=(fcitx5)
    else
        echo "fcitx5 left out: needs fcitx5, fcitx5-mozc and fcitx5-frontend-qt6"
    fi
    ((${#frameworks[@]})) || skip "no input method framework with Mozc is installed"

    # Everything the test user needs, in a folder it owns: the clone may lie where it cannot read.
    # NIMU_IME_KEEP=1 keeps the folder with the logs.
    dir=$(mktemp -d /tmp/nimu-ime.XXXXXX) || exit 1
    if [[ -n ${NIMU_IME_KEEP:-} ]]; then
        echo "keeping $dir"
    else
        trap 'rm -rf "$dir"' EXIT
    fi
    cp "$nimu" "$dir/nimu" && cp "$0" "$dir/input_methods.sh" || exit 1
    chmod 755 "$dir"
    cd "$dir" || exit 1

    local run=(unshare --pid --fork --kill-child --mount-proc)
    if ((EUID == 0)); then
        local user=nimu-imetest
        id -u "$user" >/dev/null 2>&1 ||
            useradd --system --user-group --no-create-home --home-dir /nonexistent \
                --shell /usr/sbin/nologin "$user" >/dev/null 2>&1 ||
            id -u "$user" >/dev/null 2>&1 || skip "cannot create the user $user for Mozc"
        chown -R "$user:" "$dir"
        # The X server of an unprivileged user cannot make the socket folder.
        [[ -d /tmp/.X11-unix ]] || install -d -m 1777 /tmp/.X11-unix
        run+=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
    else
        run=(unshare --user --map-current-user --pid --fork --kill-child --mount-proc)
    fi
    "${run[@]}" true 2>/dev/null || skip "cannot make a PID namespace here (${run[*]})"

    timeout --kill-after=5 "${NIMU_IME_TIMEOUT:-240}" \
        "${run[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin TERM=dumb \
        bash "$dir/input_methods.sh" --inner "$dir" "${frameworks[@]}"
    local status=$?
    ((status == 124 || status == 137)) && echo "FAIL: timed out"
    return $status
}

# ---- inside the namespace, as the test user --------------------------------------------------

# Keys reach the input method and the program in the order they were sent; a look at the file
# or the caption waits this long for what came before, a mouse click (which overtakes keys
# still with the input method) longer.
readonly SETTLE=0.4 SETTLE_CLICK=1
passed=0
failed=0

# Polls a command for up to $1 (whole) seconds.
wait_for() {
    local end=$((SECONDS + $1 + 1))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < end)) || return 1
        sleep 0.05
    done
}

die() {
    echo "FAIL: $*"
    exit 1
}

start_session() {
    export HOME=$top/home LANG=C.UTF-8 LC_ALL=C.UTF-8
    export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
    export XDG_DATA_HOME=$HOME/.local/share XDG_RUNTIME_DIR=$top/run
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$top/log"
    install -d -m 700 "$XDG_RUNTIME_DIR"

    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$top/display" \
        >"$top/log/xvfb.log" 2>&1 &
    xvfb_pid=$!
    # Ended by the namespace in any case; ended first, it takes its socket and lock with it.
    trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
    wait_for 10 test -s "$top/display" || die "Xvfb did not start: $(cat "$top/log/xvfb.log")"
    DISPLAY=:$(cat "$top/display")
    export DISPLAY
    # Mozc's on/off key, on its key of a Japanese keyboard. Keys missing from the map xdotool
    # maps for a moment only, and a busy program may read them after the map is back.
    xmodmap -e 'keycode 93 = Zenkaku_Hankaku'

    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
    dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \
        >"$top/log/dbus.log" 2>&1 &
    wait_for 10 test -S "$XDG_RUNTIME_DIR/bus" || die "the session bus did not start"

    openbox >"$top/log/openbox.log" 2>&1 &
    wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        die "the window manager did not start"
}

# Mozc learns from every conversion: each framework starts without its history, so that the
# first candidate is the dictionary's.
forget_mozc() {
    pkill -x mozc_server # only this namespace's
    wait_for 5 sh -c '! pgrep -x mozc_server'
    find "$XDG_CONFIG_HOME/mozc" "$HOME/.mozc" -mindepth 1 ! -name ibus_config.textproto \
        -delete 2>/dev/null
}

start_ibus() {
    mkdir -p "$XDG_CONFIG_HOME/mozc"
    # The engine list is Mozc's default; Mozc starts on (hiragana).
    cat >"$XDG_CONFIG_HOME/mozc/ibus_config.textproto" <<'EOF'
engines {
  name : "mozc-jp"
  longname : "Mozc"
  layout : "default"
  layout_variant : ""
  layout_option : ""
  rank : 80
}
active_on_launch: True
EOF
    ibus-daemon --daemonize --replace --panel=disable --xim=false
    # "ibus engine NAME" exits with 1 also when it has set the engine.
    # shellcheck disable=SC2016 # for sh to expand
    wait_for 20 sh -c 'ibus engine mozc-jp; [ "$(ibus engine)" = mozc-jp ]' ||
        die "IBus did not take the Mozc engine"
    im_module=ibus
}

stop_ibus() {
    ibus exit >/dev/null 2>&1
    wait_for 5 sh -c '! pgrep -x ibus-daemon' || pkill -KILL -x ibus-daemon
}

start_fcitx5() {
    mkdir -p "$XDG_CONFIG_HOME/fcitx5"
    cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'EOF'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
EOF
    printf '[Hotkey/TriggerKeys]\n0=Control+space\n' >"$XDG_CONFIG_HOME/fcitx5/config"
    fcitx5 -r --disable=wayland,waylandim >"$top/log/fcitx5.log" 2>&1 &
    fcitx5_pid=$!
    # Not fcitx5-remote: a call to the name before fcitx5 owns it would have the bus start a
    # second fcitx5, and the two replace each other.
    wait_for 20 bus_has org.fcitx.Fcitx5 ||
        die "fcitx5 did not start: $(tail -5 "$top/log/fcitx5.log")"
    im_module=fcitx
}

bus_has() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

stop_fcitx5() {
    kill "$fcitx5_pid" 2>/dev/null
    wait "$fcitx5_pid" 2>/dev/null
}

# ---- one case: a fresh program in a fresh folder, editing day 1 ------------------------------

start_nimu() {
    (cd "$work" && QT_QPA_PLATFORM=xcb QT_IM_MODULE=$im_module XMODIFIERS=@im=$im_module \
        exec "$top/nimu" >"$top/log/$framework-$case_number.log" 2>&1) &
    nimu_pid=$!
    window=
    local end=$((SECONDS + 15))
    while [[ -z $window ]] && ((SECONDS < end)); do
        window=$(xdotool search --onlyvisible --pid "$nimu_pid" --name '^Nimu - ' 2>/dev/null |
            head -1)
        [[ -n $window ]] || sleep 0.05
    done
    [[ -n $window ]] || return 1
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    wait_for 5 sh -c "[ \"\$(xdotool getactivewindow)\" = $window ]" || return 1
    # The memo row, then day 1, in the grid. The caption names the month shown.
    key Home Down
    wait_for 5 caption_is '/1' || return 1
    [[ $(caption) =~ ^Nimu\ -\ ([0-9]+)/([0-9]+)/ ]] || return 1
    [[ $month_file == "$work/data/$(printf %04d%02d "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}").cal" ]] ||
        fail "the month changed while the test ran"
}

caption() { xdotool getwindowname "$window"; }
caption_is() { [[ $(caption) == *"$1" ]]; }
key() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }
settle() { sleep $SETTLE; }

# Day 2's row, while the memo row is the grid's top row.
click_day2() {
    sleep $SETTLE_CLICK
    xdotool mousemove --window "$window" 200 154 click 1
    wait_for 5 caption_is '/2' || fail "the click did not select day 2: [$(caption)]"
}

# Return in the grid, then the input method on.
edit() {
    key Return
    if [[ $framework == ibus ]]; then
        key Hiragana_Katakana # Mozc on in hiragana, whatever the last case left
    else
        key ctrl+space # a new window starts with the input method off
        # shellcheck disable=SC2016 # for sh to expand
        wait_for 10 sh -c '[ "$(fcitx5-remote)" = 2 ]' || fail "fcitx5 did not turn Mozc on"
    fi
}

input_method_off() {
    if [[ $framework == ibus ]]; then key Zenkaku_Hankaku; else key ctrl+space; fi
}

# The month file holding $2 (UTF-8, stored as CP932) for day $1.
month_bytes() {
    printf '#<@cal>%02d\r\n%s\r\n#<@cal>99\r\n' "$1" "$(printf '%s' "$2" | iconv -f UTF-8 -t CP932)"
}

case_failed=
fail() {
    case_failed+=${case_failed:+; }$*
}

# The file must hold exactly day 1's text $2 (or one of $2...), or be absent for "none".
expect_file() {
    local what=$1 text
    shift
    ! kill -0 "$nimu_pid" 2>/dev/null || settle
    for text; do
        if [[ $text == none ]]; then
            [[ -e $month_file ]] || return 0
        else
            month_bytes 1 "$text" >"$top/expected"
            ! cmp -s "$top/expected" "$month_file" || return 0
        fi
    done
    fail "$what: expected [$*], the month file holds [$(shown "$month_file")]"
}

# A month file as text, line ends shown.
shown() {
    [[ -e $1 ]] || { echo "no file" && return; }
    iconv -f CP932 -t UTF-8 "$1" | sed -z 's/\r/\\r/g; s/\n/\\n/g'
}

# Still editing, with a change that is not saved yet.
expect_unsaved_change() {
    wait_for 5 caption_is "（更新）" || fail "$1: not editing a changed text: [$(caption)]"
}

# Every case ends in the month table, where Esc closes the program. Further Escapes leave the
# pane or a composition that a failed case left behind.
close_nimu() {
    settle
    for _ in 1 2 3; do
        xdotool key Escape
        wait_for 5 sh -c "! kill -0 $nimu_pid" && break
        fail "not back in the month table at the end"
    done
    if kill -0 "$nimu_pid" 2>/dev/null; then
        fail "the program did not close"
        kill -KILL "$nimu_pid"
    fi
    wait "$nimu_pid" 2>/dev/null
}

run_case() {
    local name=$1
    case_number=$((case_number + 1))
    case_failed=
    local started=$SECONDS
    work=$top/cases/$framework-$case_number
    month_file=$work/data/$(date +%Y%m).cal
    mkdir -p "$work/data"
    ! declare -F "prepare_$case_number" >/dev/null || "prepare_$case_number"
    if start_nimu; then
        "case_$case_number"
        close_nimu
        "expect_$case_number"
    else
        fail "the program's window did not come up"
        [[ -n ${nimu_pid:-} ]] && kill -KILL "$nimu_pid" 2>/dev/null
    fi
    if [[ -z $case_failed ]]; then
        passed=$((passed + 1))
        echo "ok    $framework: $name ($((SECONDS - started)) s)"
    else
        failed=$((failed + 1))
        echo "FAIL  $framework: $name: $case_failed"
        [[ ! -s $top/log/$framework-$case_number.log ]] ||
            echo "      the program wrote: $(tr '\n' ' ' <"$top/log/$framework-$case_number.log")"
    fi
}

# ---- the cases -------------------------------------------------------------------------------

case_1() { # Return confirms the conversion without saving or breaking the line
    edit
    type_text yotei
    key space
    key Return
    expect_unsaved_change "after Return"
    expect_file "Return saved" none
    key shift+Return
}
expect_1() { expect_file "saved" 予定; }

case_2() { # Esc cancels the composition; Shift+Return then saves nothing
    edit
    type_text yotei
    key Escape
    key shift+Return
}
expect_2() { expect_file "after Shift+Return" none; }

prepare_3() { month_bytes 1 予定 >"$month_file"; }
case_3() { # Esc cancels the composition, a second Esc the edit: the saved text stays
    edit
    key ctrl+End
    type_text kaigi
    key Escape
    key Escape
}
expect_3() { expect_file "the saved text changed" 予定; }

case_4() { # Esc cancels the composition, then a click on another day saves nothing
    edit
    type_text yotei
    key Escape
    click_day2
}
expect_4() { expect_file "after the click" none; }

case_5() { # Esc cancels the composition only: one typed at once after it is whole and saved
    edit
    type_text yotei
    xdotool key --delay 0 Escape k a i g i
    key space
    key Return
    key shift+Return
}
expect_5() { expect_file "saved" 会議; }

case_6() { # Shift+Return while composing is the input method's
    edit
    type_text yotei
    key shift+Return
    expect_unsaved_change "after Shift+Return while composing"
    expect_file "Shift+Return while composing saved" none
    key shift+Return
}
# Mozc commits the composition, or its first suggestion once the suggestions show.
expect_6() { expect_file "saved" よてい 予定; }

case_7() { # Shift+Return while converting is the input method's
    edit
    type_text yotei
    key space
    key shift+Return
    expect_file "Shift+Return while converting saved" none
    key Return
    key shift+Return
}
expect_7() { expect_file "saved" 予定; }

case_8() { # Return, then Shift+Return at once: the conversion, saved without a line break
    edit
    type_text yotei
    key space
    xdotool key --delay 0 Return shift+Return
}
expect_8() { expect_file "saved" 予定; }

case_9() { # the input method turned off while composing
    edit
    type_text yotei
    input_method_off
    type_text abc
    key shift+Return
}
# IBus with Mozc commits the composition; fcitx5 drops it from the screen without a commit.
expect_9() {
    if [[ $framework == ibus ]]; then expect_file "saved" よていabc; else expect_file "saved" abc; fi
}

case_10() { # a click on another day while composing commits the composition to the edited day
    edit
    type_text yotei
    click_day2
}
expect_10() { expect_file "after the click" よてい; }

run_framework() {
    framework=$1
    case_number=0
    forget_mozc
    "start_$framework"
    run_case "confirmed with Return"
    run_case "cancelled with Esc, then Shift+Return"
    run_case "cancelled with Esc, then Esc"
    run_case "cancelled with Esc, then a click on another day"
    run_case "a composition typed at once after the Esc"
    run_case "Shift+Return while composing"
    run_case "Shift+Return while converting"
    run_case "Return then Shift+Return back to back"
    run_case "input method turned off while composing"
    run_case "a click on another day while composing"
    "stop_$framework"
}

inner() {
    top=$1
    shift
    start_session
    local started=$SECONDS each
    for each in "$@"; do
        run_framework "$each"
    done
    echo "input methods: $*, $((SECONDS - started)) s"
    echo "$passed passed, $failed failed"
    ((failed == 0))
}

if [[ ${1:-} == --inner ]]; then
    shift
    inner "$@"
else
    outer "$@"
fi
