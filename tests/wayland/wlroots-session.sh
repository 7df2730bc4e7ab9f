#!/usr/bin/env bash
# The program under a headless wlroots compositor with XWayland: sway or labwc.
#   wlroots-session.sh sway|labwc TOBBELIN POINTER_TOOL [--two-outputs]
# A virtual pointer (POINTER_TOOL) moves and clicks, a native Wayland window
# (native_window.py) lies behind, grim takes the screenshots. Checks that
# the head shows at its place, above a window opened later, that its
# see-through part shows what is behind, live, and lets clicks through; and,
# where the compositor offers cursor capture, that the eyes follow the
# pointer over the native window, the bare desktop and the head, with no
# request to the compositor while the pointer is still. --two-outputs (sway):
# a second output right of the first, at 200 %, where the eyes follow too.
# Prints one line a check and "N passed, M failed"; exit 1 if any failed,
# 77 when the compositor or a tool is not installed. Needs no display.
set -uo pipefail
compositor=$1 tobbelin=$2 pointer_tool=$3
two=false
[ "${4:-}" = --two-outputs ] && two=true
here=$(cd "$(dirname "$0")" && pwd)
for tool in "$compositor" grim Xwayland xwininfo convert python3 wayland-info; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

# Tried with sway 1.10 and 1.12, labwc 0.8 and 0.20; Debian 12's older ones
# (sway 1.7 will not run as root) are left alone (CMake adds no such test
# there).
version=$("$compositor" --version | grep -oE '[0-9]+\.[0-9]+' | head -n 1)
oldest=$([ "$compositor" = sway ] && echo 1.10 || echo 0.8)
if [ "$(printf '%s\n' "$oldest" "$version" | sort -V | head -n 1)" != "$oldest" ]; then
  echo "$compositor $version: not tried, skipped"
  exit 77
fi

folder=$(mktemp -d /tmp/tobbelin-wlroots.XXXXXX)
export HOME=$folder/home XDG_RUNTIME_DIR=$folder/runtime XDG_CONFIG_HOME=$folder/home/.config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET
export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
export WLR_HEADLESS_OUTPUTS=$($two && echo 2 || echo 1)
# Only jobs that still run are signalled: an ended one's number may already
# belong to another test's process.
runs() { jobs -rp | grep -qx "$1"; }
end() { if runs "$1"; then kill "$1"; fi; }
cleanup() {
  # shellcheck disable=SC2046 # one process id a word
  kill $(jobs -rp) 2>/dev/null
  wait 2>/dev/null
  rm -rf "$folder"
}
trap cleanup EXIT
if [ "$compositor" = sway ]; then
  {
    echo 'output HEADLESS-1 resolution 1920x1080 position 0 0'
    $two && echo 'output HEADLESS-2 resolution 1920x1080 position 1920 0 scale 2'
    echo 'xwayland enable'
    echo 'default_border none'
  } > "$folder/sway.conf"
  sway -c "$folder/sway.conf" > "$folder/compositor.log" 2>&1 &
else
  mkdir -p "$folder/labwc" && echo '<labwc_config/>' > "$folder/labwc/rc.xml"
  labwc -C "$folder/labwc" > "$folder/compositor.log" 2>&1 &
fi
for _ in $(seq 100); do
  socket=$(ls "$XDG_RUNTIME_DIR" 2>/dev/null | grep -E '^wayland-[0-9]+$' | head -n 1)
  [ -n "$socket" ] && [ -n "$(ls /tmp/.X11-unix 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "${socket:-}" ] || { echo "the compositor did not start"; tail "$folder/compositor.log"; exit 1; }
export WAYLAND_DISPLAY=$socket
# XWayland starts lazily: its display is the newest socket.
export DISPLAY=:$(ls -t /tmp/.X11-unix | sed -n 's/^X//p' | head -n 1)

passed=0 failed=0
check() { # check WHAT COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; passed=$((passed + 1)); else echo "FAILED: $what"; failed=$((failed + 1)); fi
}

# The pointer, kept for the whole session (the seat has one only while it runs).
mkfifo "$folder/moves"
"$pointer_tool" < "$folder/moves" > "$folder/pointer.log" 2>&1 &
exec 5> "$folder/moves"
acks=0
pointer() { # pointer COMMAND: once the compositor has it
  echo "$*" >&5
  acks=$((acks + 1))
  for _ in $(seq 200); do [ "$(grep -c '^ok' "$folder/pointer.log")" -ge $acks ] && return 0; sleep 0.01; done
  return 1
}
read -r width height < <(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
outputs_w=$($two && echo 2880 || echo "$width")
move() { pointer move "$1" "$2" "$outputs_w" "$height"; }
shot() { grim -t ppm "$folder/shot.ppm" 2>/dev/null; }
pixel() { convert "$folder/shot.ppm" -format "%[hex:p{$1,$2}]" info:; }
head_sum() { grim -g "$hx,$hy 277x220" -t ppm - 2>/dev/null | md5sum | cut -c1-12; }
move 5 5

# The program first, a native window then.
WAYLAND_DEBUG=client "$tobbelin" > "$folder/tobbelin.log" 2>&1 &
tobbelin_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xwininfo -root -children 2>/dev/null | awk '/"tobbelin"\)/ { print $1; exit }')
  [ -n "$window" ] && xwininfo -id "$window" | grep -q IsViewable && break
  sleep 0.1
done
check "the head is shown" test -n "$window"
[ -n "$window" ] || { echo "$passed passed, $failed failed"; tail "$folder/tobbelin.log"; exit 1; }
sleep 0.5
read -r hx hy < <(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
# On the primary output: XWayland's first one (with two, the one at 200 %,
# 960 wide in the root's pixels, right of the first).
first=$($two && echo 1920 || echo "$width")
left=0 across=$first
$two && [ "$hx" -ge 1920 ] && left=1920 across=960
check "at its place: the top edge, centred ($hx,$hy)" \
  test $((2 * (hx - left) - (across - 277))) -ge -1 -a $((2 * (hx - left) - (across - 277))) -le 1 -a "$hy" -eq 0
if ! $two; then
GSK_RENDERER=cairo python3 -u "$here/native_window.py" ff00ff 0000ff > "$folder/native.log" 2>&1 &
native=$!
# Once it shows (on the first output).
for _ in $(seq 50); do shot; [ "$(pixel $((first - 5)) $((height - 5)))" = FF00FF ] && break; sleep 0.1; done
check "above a window opened later" test "$(pixel $((hx + 138)) $((hy + 110)))" != FF00FF
check "its see-through part shows that window" test "$(pixel $((hx + 2)) $((hy + 2)))" = FF00FF
kill -USR1 $native
sleep 0.5
shot
check "... live" test "$(pixel $((hx + 2)) $((hy + 2)))" = 0000FF
move $((hx + 2)) $((hy + 2)) && pointer press && sleep 0.05 && pointer release && sleep 0.3
check "a click there reaches the window" grep -q "^pressed" "$folder/native.log"
end $native
fi

globals=$(wayland-info 2>/dev/null)
if [[ $globals == *ext_image_copy_capture_manager_v1* ]]; then
  # Each place twice, far left and far right of the head: the eyes turn.
  follows() { # follows Y1 Y2 X1 X2: pointer at (X1,Y1) and (X2,Y2) gives two looks
    move "$3" "$1"; sleep 0.3; local a; a=$(head_sum)
    move "$4" "$2"; sleep 0.3; local b; b=$(head_sum)
    test "$a" != "$b"
  }
  if ! $two; then
    GSK_RENDERER=cairo python3 -u "$here/native_window.py" > "$folder/native.log" 2>&1 &
    native=$!
        for _ in $(seq 50); do shot; [ "$(pixel $((first - 5)) $((height - 5)))" = FF00FF ] && break; sleep 0.1; done
    check "the eyes follow over a native window" follows 700 700 20 $((first - 20))
    end $native; sleep 0.5
  fi
  check "over the bare desktop" follows 700 700 20 $((first - 20))
  check "over the head" follows $((hy + 110)) $((hy + 110)) $((hx + 60)) $((hx + 217))
  if $two; then
    # Where the head is not: on the other output, far left and far right.
    if [ $left -eq 0 ]; then
      check "on the output at 200 %" follows 500 500 1940 2860
    else
      check "on the output at 100 %" follows 500 500 20 1900
    fi
  fi
  sent=$(grep -c ' -> ' "$folder/tobbelin.log")
  sleep 2
  check "no request to the compositor while the pointer is still" test "$(grep -c ' -> ' "$folder/tobbelin.log")" -eq "$sent"
else
  echo "no cursor capture offered: the eyes' checks left out"
fi
check "the program still runs" runs $tobbelin_pid
echo "$passed passed, $failed failed"
[ $failed -eq 0 ] || { tail -n 20 "$folder/compositor.log"; grep -v ' -> \| <- \|^\[' "$folder/tobbelin.log" | tail; }
[ $failed -eq 0 ]
