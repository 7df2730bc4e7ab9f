#!/usr/bin/env bash
# The Debian package as a user gets it: built from the release build, checked
# by lintian, installed for real with dpkg, used by an ordinary user on a
# virtual display (start, drag, double-click, start again: back where it was
# left; the autostart command and the entry it writes), then removed and
# purged, leaving nothing of it behind.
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

# An ordinary user, who may not write /usr/bin: as root the user nobody, with
# a home of its own; otherwise the user running this.
home="$work/home"
runtime="$work/runtime"
mkdir -p "$home" "$runtime"
as_user=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime")
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$home" "$runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${as_user[@]}")
fi
[ "$("${as_user[@]}" id -u)" -ne 0 ] || fail "not an ordinary user"

start_virtual_display 1280 800
as_user+=(DISPLAY="$DISPLAY")
"${as_user[@]}" xdpyinfo >/dev/null || fail "the user cannot open the virtual display $DISPLAY"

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
# Starts the installed program as the user; its window, or failure.
start() {
  "${as_user[@]}" "${@:-/usr/bin/tobbelin}" >>"$work/output.txt" 2>&1 &
  app=$!
  win=$(window) || fail "no window within 5 s; output: $(cat "$work/output.txt")"
  sleep 0.2 # the window manager places it
}
double_click_and_end() {
  xdotool mousemove "$1" "$2" mousedown 1 sleep 0.04 mouseup 1 sleep 0.08 mousedown 1 sleep 0.04 mouseup 1
  for _ in $(seq 150); do kill -0 "$app" 2>/dev/null || break; sleep 0.02; done
  kill -0 "$app" 2>/dev/null && fail "still running after a double-click"
  wait "$app" || fail "ended with code $?"
  app=""
}
# A point on the head: the left eye.
eye_x=94
eye_y=68

echo "== the user starts it, drags it, double-clicks it, starts it again"
start
read -r x y < <(position "$win")
[ "$y" -eq 0 ] && [ $((2 * x + 277 - 1280)) -le 2 ] && [ $((2 * x + 277 - 1280)) -ge -2 ] ||
  fail "first start at $x,$y, not at the top edge, centred"
xdotool mousemove $((x + eye_x)) $((y + eye_y)) mousedown 1 sleep 0.1
for step in $(seq 1 20); do
  xdotool mousemove $((x + eye_x + 10 * step)) $((y + eye_y + 6 * step)) sleep 0.02
done
xdotool mouseup 1 sleep 0.3
read -r mx my < <(position "$win")
[ "$mx $my" = "$((x + 200)) $((y + 120))" ] || fail "dragged to $mx,$my, not $((x + 200)),$((y + 120))"
double_click_and_end $((mx + eye_x)) $((my + eye_y))
stored="$home/.config/tobbelin/tobbelin.ini"
[ -f "$stored" ] || fail "no settings in $stored"
[ "$(cat "$stored")" = "$(printf '[Ferrowind Tobbelin]\r\nTop=%d\r\nLeft=%d\r' $((my * 15)) $((mx * 15)))" ] ||
  fail "$stored holds: $(cat -A "$stored")"
[ ! -e /usr/bin/tobbelin.ini ] || fail "a settings file in /usr/bin"
start
read -r bx by < <(position "$win")
[ "$bx $by" = "$mx $my" ] || fail "started again at $bx,$by, not where it was left ($mx,$my)"
double_click_and_end $((bx + eye_x)) $((by + eye_y))
echo "back at $bx,$by; settings in ~/.config/tobbelin/tobbelin.ini"

echo "== autostart"
"${as_user[@]}" tobbelin-autostart on
entry="$home/.config/autostart/tobbelin.desktop"
desktop-file-validate "$entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = /usr/bin/tobbelin ] || fail "the autostart entry runs '$exec_line'"
start $exec_line
read -r ax ay < <(position "$win")
[ "$ax $ay" = "$mx $my" ] || fail "started from the autostart entry at $ax,$ay, not $mx,$my"
double_click_and_end $((ax + eye_x)) $((ay + eye_y))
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
