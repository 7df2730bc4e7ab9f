#!/usr/bin/env bash
# The Debian package as a user gets it: built from the release build, checked
# by lintian, installed for real with dpkg, used by an ordinary user on a
# virtual display (start, drag, double-click, start again: back where it was
# left; a second user keeping a position of their own; the autostart command
# and the entry it writes), then removed and purged, leaving nothing of it
# behind.
#   scripts/check-deb.sh [BUILD_DIR]
# Needs root, or sudo: it installs and removes the package tobbelin, and
# refuses to start when that package is installed already.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
fail() {
  echo "check-deb: $*" >&2
  exit 1
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if dpkg-query -W -f='${Status}' tobbelin 2>/dev/null | grep -q 'installed'; then
  fail "the package tobbelin is installed on this machine already; remove it first"
fi

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tobbelin_*_amd64.deb)
echo "package: $deb"
info=$(dpkg-deb -I "$deb")
grep -E '^ (Package|Version|Depends):' <<<"$info"
grep -q 'Depends:.*libx11-6' <<<"$info" || fail "no libx11-6 dependency"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print substr($6, 2) }')
for f in /usr/bin/tobbelin /usr/bin/tobbelin-autostart /usr/share/applications/tobbelin.desktop \
  /usr/share/icons/hicolor/32x32/apps/tobbelin.png /usr/share/icons/hicolor/64x64/apps/tobbelin.png \
  /usr/share/man/man1/tobbelin.1.gz /usr/share/man/man1/tobbelin-autostart.1.gz \
  /usr/share/doc/tobbelin/copyright /usr/share/doc/tobbelin/changelog.gz \
  /usr/share/gnome-shell/extensions/pointer@tobbelin.invalid/extension.js \
  /usr/share/gnome-shell/extensions/pointer@tobbelin.invalid/metadata.json; do
  grep -qx "$f" <<<"$files" || fail "missing from the package: $f"
done
# Errors and warnings fail; informational tags (hardening hints) pass.
lintian --fail-on error,warning "$deb"
echo "lintian: no errors or warnings"

work=$(mktemp -d)
chmod 755 "$work"
source scripts/lib/virtual-display.sh
installed=""
# Runs whatever happened: every step must run, none may stop the others.
cleanup() {
  if [ -n "${app:-}" ]; then kill "$app" 2>/dev/null || true; fi
  stop_virtual_display
  if [ -n "$installed" ]; then $sudo dpkg --purge tobbelin >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# dpkg itself does not wait while another dpkg or apt holds its lock.
dpkg_waiting() {
  local output
  for _ in $(seq 900); do
    if output=$($sudo dpkg "$@" 2>&1); then return 0; fi
    grep -q 'lock' <<<"$output" || { echo "$output" >&2; return 1; }
    sleep 1
  done
  echo "$output" >&2
  return 1
}

echo "== dpkg -i"
installed=yes
dpkg_waiting -i "$deb" || fail "dpkg -i failed"
[ "$(man -w tobbelin)" = /usr/share/man/man1/tobbelin.1.gz ] || fail "man does not find tobbelin(1)"
desktop-file-validate /usr/share/applications/tobbelin.desktop
grep -qx "Exec=/usr/bin/tobbelin" /usr/share/applications/tobbelin.desktop ||
  fail "the desktop entry does not start /usr/bin/tobbelin"

# Two ordinary users, who may not write /usr/bin, each with a home of its
# own: as root the user nobody and a user id that no account has; otherwise
# the user running this and (through sudo) that id.
second_uid=64999
getent passwd "$second_uid" >/dev/null && fail "user id $second_uid belongs to an account"
for who in first second; do
  mkdir -p "$work/$who/home" "$work/$who/runtime"
done
home="$work/first/home"
as_first=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/first/runtime")
as_second=(env -i PATH=/usr/bin:/bin HOME="$work/second/home" XDG_RUNTIME_DIR="$work/second/runtime")
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$work/first"
  as_first=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${as_first[@]}")
fi
$sudo chown -R "$second_uid:$second_uid" "$work/second"
as_second=($sudo setpriv --reuid="$second_uid" --regid="$second_uid" --clear-groups "${as_second[@]}")
[ "$("${as_first[@]}" id -u)" -ne 0 ] || fail "not an ordinary user"
[ "$("${as_second[@]}" id -u)" -eq "$second_uid" ] || fail "not the second user"

start_virtual_display 1280 800 || fail "no virtual display"
as_first+=(DISPLAY="$DISPLAY")
as_second+=(DISPLAY="$DISPLAY")
"${as_first[@]}" xdpyinfo >/dev/null || fail "the user cannot open the virtual display $DISPLAY"
as_user=("${as_first[@]}")

window() {
  local found
  for _ in $(seq 250); do
    if found=$(xdotool search --onlyvisible --classname tobbelin 2>/dev/null); then
      echo "${found%%$'\n'*}"
      return 0
    fi
    sleep 0.02
  done
  return 1
}
position() {
  xdotool getwindowgeometry "$1" | awk '/Position:/ { split($2, p, ","); print p[1], p[2] }'
}
# Waits, 5 s at most, until the window stands at X Y (the window manager
# places it in its own time); fails saying where it stood and what WHAT was.
comes_to() {
  local win=$1 want="$2 $3" what=$4 at=""
  for _ in $(seq 250); do
    at=$(position "$win")
    [ "$at" = "$want" ] && return 0
    sleep 0.02
  done
  fail "$what at ${at/ /,}, not ${want/ /,}"
}
# Starts the installed program as the current user (as_user), the command
# given or /usr/bin/tobbelin; once its window stands at X Y, win holds it.
start() {
  local want_x=$1 want_y=$2
  shift 2
  "${as_user[@]}" "${@:-/usr/bin/tobbelin}" >>"$work/output.txt" 2>&1 &
  app=$!
  win=$(window) || fail "no window within 5 s; output: $(cat "$work/output.txt")"
  comes_to "$win" "$want_x" "$want_y" "started"
}
# Drags the window, held by its left eye, by DX DY in 20 steps.
drag() {
  read -r x y < <(position "$win")
  xdotool mousemove $((x + eye_x)) $((y + eye_y)) mousedown 1 sleep 0.1
  for step in $(seq 1 20); do
    xdotool mousemove $((x + eye_x + $1 * step / 20)) $((y + eye_y + $2 * step / 20)) sleep 0.02
  done
  xdotool mouseup 1
  comes_to "$win" $((x + $1)) $((y + $2)) "dragged"
}
double_click_and_end() {
  read -r x y < <(position "$win")
  xdotool mousemove $((x + eye_x)) $((y + eye_y)) mousedown 1 sleep 0.04 mouseup 1 sleep 0.08 mousedown 1 sleep 0.04 mouseup 1
  for _ in $(seq 150); do kill -0 "$app" 2>/dev/null || break; sleep 0.02; done
  kill -0 "$app" 2>/dev/null && fail "still running after a double-click"
  wait "$app" || fail "ended with code $?"
  app=""
}
# The settings file in HOME must hold exactly the position X Y.
holds() {
  local stored="$1/.config/tobbelin/tobbelin.ini"
  $sudo test -f "$stored" || fail "no settings in $stored"
  [ "$($sudo cat "$stored")" = "$(printf '[Ferrowind Tobbelin]\r\nTop=%d\r\nLeft=%d\r' $(($3 * 15)) $(($2 * 15)))" ] ||
    fail "$stored holds: $($sudo cat -A "$stored")"
}
# A point on the head: the left eye.
eye_x=94
eye_y=68
# The first start: the top edge, centred: (9600 - 2077) twips / 15 = 501.5.
centre_x=502

echo "== the user starts it, drags it, double-clicks it, starts it again"
start $centre_x 0
drag 200 120
mx=$((centre_x + 200)) my=120
double_click_and_end
holds "$home" $mx $my
[ ! -e /usr/bin/tobbelin.ini ] || fail "a settings file in /usr/bin"
start $mx $my
double_click_and_end
echo "back at $mx,$my; settings in ~/.config/tobbelin/tobbelin.ini"

echo "== a second user keeps a position of their own"
as_user=("${as_second[@]}")
start $centre_x 0
drag -300 400
sx=$((centre_x - 300)) sy=400
double_click_and_end
holds "$work/second/home" $sx $sy
holds "$home" $mx $my
as_user=("${as_first[@]}")
start $mx $my
double_click_and_end
as_user=("${as_second[@]}")
start $sx $sy
double_click_and_end
as_user=("${as_first[@]}")
echo "each back at their own place: $mx,$my and $sx,$sy"

echo "== autostart"
"${as_user[@]}" tobbelin-autostart on
entry="$home/.config/autostart/tobbelin.desktop"
desktop-file-validate "$entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = /usr/bin/tobbelin ] || fail "the autostart entry runs '$exec_line'"
start $mx $my $exec_line
double_click_and_end
"${as_user[@]}" tobbelin-autostart off
[ ! -e "$entry" ] || fail "autostart off left $entry"

echo "== dpkg -r, then --purge"
dpkg_waiting -r tobbelin || fail "dpkg -r failed"
dpkg_waiting --purge tobbelin || fail "dpkg --purge failed"
installed=""
left=""
while read -r f; do [ -e "$f" ] && left+=" $f"; done <<<"$files"
[ -z "$left" ] || fail "left after removal:$left"
[ ! -e /usr/share/doc/tobbelin ] || fail "left after removal: /usr/share/doc/tobbelin"
! dpkg-query -W tobbelin >/dev/null 2>&1 || fail "dpkg still knows the package"
echo "removed: none of its $(wc -l <<<"$files") files is left"
