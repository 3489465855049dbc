#!/usr/bin/env bash
# Makes docs/screenshot.png: Nimu with a sample month, on a virtual X display
# (Xvfb), with the date held at 5 May 2024 so that the picture comes out the
# same every time. Builds first, like tools/run.sh. With --find it makes
# docs/find.png instead: the find window (Ctrl+F) over months of several years.
# With --settings it makes the settings dialog's three pages, docs/settings-holidays.png,
# docs/settings-view.png and docs/settings-about.png (OUTPUT is then their folder).
#   tools/screenshot.sh [--find | --settings] [OUTPUT.png]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
find=
settings=
case ${1:-} in
--find)
    find=1
    shift
    ;;
--settings)
    settings=1
    shift
    ;;
esac
picture=screenshot.png
[[ -n $find ]] && picture=find.png
[[ -n $settings ]] && picture=.
out=$(realpath -m "${1:-$top/docs/$picture}")
"$top/tools/setup.sh" "$top/tools/debian-packages-docs.txt" >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Files as the program keeps them: Shift_JIS with CR LF line ends.
sjis() { sed 's/$/\r/' | iconv -f UTF-8 -t CP932 >"$1"; }

mkdir -p "$work/folder/data" "$work/run"
chmod 700 "$work/run"
sjis "$work/folder/nimu.ini" <<'EOF'
[Nimu]
Left=0
Top=0
Width=600
Height=860
TodoHeight=64
EditHeight=110
optionViewUpDown=true
EOF
sjis "$work/folder/hollyday.txt" <<'EOF'
1 1 元日
2 11 建国記念の日
2 23 天皇誕生日
4 29 昭和の日
5 3 憲法記念日
5 4 みどりの日
5 5 こどもの日
8 11 山の日
11 3 文化の日
11 23 勤労感謝の日
EOF
sjis "$work/folder/sp_day.txt" <<'EOF'
5 20 結婚記念日
5 27 父の誕生日
EOF
sjis "$work/folder/data/todo.txt" <<'EOF'
・夏休みの宿を予約する
・車検の書類をそろえる
・図書館の本を返す（5/18まで）
EOF
sjis "$work/folder/data/202405.cal" <<'EOF'
#<@cal>00
今月の目標：毎朝30分歩く
#<@cal>03
家族で公園へ
#<@cal>05
柏餅を買う
#<@cal>07
10:00 定例会議
14:00 見積もり提出
#<@cal>08
歯医者 16:30
診察券を持っていく
#<@cal>10
山田さん来社 13:00
#<@cal>15
原稿締め切り
#<@cal>20
レストラン 19:00 予約済み
#<@cal>24
健康診断 9:00（朝食抜き）
#<@cal>27
プレゼントを送る
#<@cal>31
月末の締め
#<@cal>99
EOF

# For the find window: the same visit in other months and years.
if [[ -n $find ]]; then
    sjis "$work/folder/data/202403.cal" <<'EOF'
#<@cal>00
歯医者は月に一度
#<@cal>12
歯医者 10:00 クリーニング
#<@cal>99
EOF
    sjis "$work/folder/data/202311.cal" <<'EOF'
#<@cal>21
歯医者 18:00（詰め物）
#<@cal>99
EOF
    sjis "$work/folder/data/202210.cal" <<'EOF'
#<@cal>04
午後休み
歯医者 15:00 初診
#<@cal>99
EOF
fi

# A display of our own: Xvfb picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# The clock starts at the date and runs on, so the program's timers still fire.
libfaketime=$(dpkg -L libfaketime | grep '/libfaketime\.so\.1$')
(cd "$work/folder" && XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb LD_PRELOAD=$libfaketime \
    FAKETIME='@2024-05-05 09:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 exec "$top/build/nimu") &
pids+=($!)

# The id of the window whose title starts with $1 (a sed pattern), once it is there.
wait_window() {
    local id
    for _ in $(seq 100); do
        id=$(xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) \"$1.*/\1/p")
        if [[ -n $id ]]; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
    echo "screenshot.sh: the $2 did not appear" >&2
    return 1
}
window=$(wait_window 'Nimu - 2024\/5\/5' window)

# The find window: Ctrl+F in the table, then the text typed into its box.
if [[ -n $find ]]; then
    xdotool windowfocus --sync "$window" key ctrl+f
    window=$(wait_window '検索"' "find window")
    xdotool windowfocus --sync "$window" type --delay 50 "歯医者"
fi

# The settings dialog: its button (設定) clicked, then each page in turn with Ctrl+Tab.
if [[ -n $settings ]]; then
    mkdir -p "$out"
    sleep 1
    xdotool mousemove --window "$window" --sync 275 16 click 1
    dialog=$(wait_window '設定"' "settings dialog")
    for page in view about holidays; do # it opens on 表示
        sleep 1 # let it paint
        xwd -id "$dialog" -silent | convert xwd:- "png:$out/settings-$page.png"
        echo "wrote $out/settings-$page.png"
        xdotool windowfocus --sync "$dialog" key ctrl+Tab
    done
    exit 0
fi

sleep 1 # let it paint
xwd -id "$window" -silent | convert xwd:- "png:$out"
echo "wrote $out"
