#!/usr/bin/env bash
# The Debian package as a user of its Debian release gets it, in a fresh
# system of that release, never on this machine: what it holds; installed
# with apt, which fetches its dependencies from the archive; its manual page;
# used by an ordinary user on a virtual display (start, drag, double-click,
# start again: back where it was left; a second user keeping a position of
# their own; the autostart command and the entry it writes); then removed and
# purged, leaving the system as it was.
#   scripts/check-deb.sh SUITE DEB [FRESH_ROOT]
# SUITE is the release the package was built for (bookworm, trixie). The
# system is made with debootstrap, or copied from FRESH_ROOT, a system just
# made so (scripts/release.sh passes its own), and removed at the end.
# A package for another architecture (arm64) is installed as on a multiarch
# system (dpkg --add-architecture), and the program run under qemu-user from
# the release's own qemu-user package. CHECK_DEB_SCREENSHOT=FILE keeps a
# picture of the screen, as the user left the program, in FILE (a PNG).
# Needs root for debootstrap, chroot and namespaces: asks through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/debian-root.sh
source scripts/lib/virtual-display.sh
fail() {
  echo "check-deb: $*" >&2
  exit 1
}
[ $# -ge 2 ] || fail "usage: scripts/check-deb.sh SUITE DEB [FRESH_ROOT]"
suite=$1
deb=$(realpath "$2")
fresh=${3:-}

# The GNOME Shell extension's files, as the build installs them.
extension_files=(
  /usr/share/gnome-shell/extensions/pointer@tobbelin.invalid/extension.js
  /usr/share/gnome-shell/extensions/pointer@tobbelin.invalid/metadata.json
  /usr/share/gnome-shell/extensions/pointer-gnome43@tobbelin.invalid/extension.js
  /usr/share/gnome-shell/extensions/pointer-gnome43@tobbelin.invalid/metadata.json
)

arch=$(dpkg-deb -f "$deb" Architecture)
echo "package: $deb, for $suite on $arch"
info=$(dpkg-deb -I "$deb")
grep -E '^ (Package|Version|Depends):' <<<"$info"
grep -q 'Depends:.*libx11-6' <<<"$info" || fail "no libx11-6 dependency"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print substr($6, 2) }')
for f in /usr/bin/tobbelin /usr/bin/tobbelin-autostart /usr/share/applications/tobbelin.desktop \
  /usr/share/icons/hicolor/32x32/apps/tobbelin.png /usr/share/icons/hicolor/64x64/apps/tobbelin.png \
  /usr/share/man/man1/tobbelin.1.gz /usr/share/man/man1/tobbelin-autostart.1.gz \
  /usr/share/doc/tobbelin/copyright /usr/share/doc/tobbelin/changelog.gz "${extension_files[@]}"; do
  grep -qx "$f" <<<"$files" || fail "missing from the package: $f"
done
grep -q '^License: Expat$' <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tobbelin/copyright) ||
  fail "the copyright file names no licence"

work=$(mktemp -d /var/tmp/release-check-XXXXXX)
root=$work/$suite
cleanup() {
  end_jobs "${app:-}"
  stop_virtual_display
  remove_debian_root "$root" && rm -rf "$work"
}
trap cleanup EXIT

if [ -n "$fresh" ]; then
  as_root cp -a "$fresh" "$root"
else
  echo "== debootstrap $suite"
  make_debian_root "$suite" "$root"
fi
# In root, with the .deb's folder at /src.
inside() { in_root --bind "$(dirname "$deb")" "$root" "$@"; }
apt_get() { inside env DEBIAN_FRONTEND=noninteractive apt-get -qq -o Dpkg::Use-Pty=0 "$@"; }
# Its packages and files, but what apt and dpkg keep of their own, logs,
# caches, and the homes of the users below.
contents() {
  inside /bin/sh -c 'dpkg-query -W -f "\${Package} \${Version}\n"; find / -xdev \( -path /var/lib/apt \
    -o -path /var/lib/dpkg -o -path /var/cache -o -path /var/log -o -path /home \) -prune -o -print' |
    sort
}

echo "== apt-get install ./$(basename "$deb") in a fresh $suite"
# How the program is run: itself, or under qemu-user on another architecture.
emulator=()
if [ "$arch" != "$(inside dpkg --print-architecture)" ]; then
  inside dpkg --add-architecture "$arch"
  case $arch in
    arm64) emulator=(/usr/bin/qemu-aarch64) ;;
    *) fail "no emulator known for $arch" ;;
  esac
fi
apt_get update
# Reading manual pages is part of a user's system, not of this package; nor
# are the emulator that stands in for the user's processor and that
# processor's C library (on an arm64 machine both base system; apt would
# keep libc6:arm64, a required package, after the purge below).
apt_get install --no-install-recommends man-db ${emulator:+qemu-user "libc6:$arch"} >/dev/null
before=$(contents)
! inside dpkg-query -W "libx11-6:$arch" >/dev/null 2>&1 || fail "libx11-6:$arch is in the fresh system already"
apt_get install "/src/$(basename "$deb")" >"$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
inside dpkg-query -W "libx11-6:$arch" >/dev/null || fail "apt did not install libx11-6:$arch from the archive"
echo "installed, and from the archive: $(inside dpkg-query -W -f '${Package}:${Architecture} ' \
  "libx11-6:$arch" "libxrandr2:$arch" "libx11-xcb1:$arch")"
[ "$(inside man -w tobbelin)" = /usr/share/man/man1/tobbelin.1.gz ] || fail "man does not find tobbelin(1)"
inside man -P cat tobbelin 2>/dev/null | grep -q 'tobbelin' || fail "man shows no tobbelin(1)"
desktop-file-validate "$root/usr/share/applications/tobbelin.desktop"
grep -qx "Exec=/usr/bin/tobbelin" "$root/usr/share/applications/tobbelin.desktop" ||
  fail "the desktop entry does not start /usr/bin/tobbelin"

# Two ordinary users, who may not write /usr/bin, each with a home of its
# own: nobody and a user id that no account has.
second_uid=64999
inside getent passwd "$second_uid" >/dev/null && fail "user id $second_uid belongs to an account"
inside /bin/sh -euc 'mkdir -p /home/first/runtime /home/second/runtime
  chmod 700 /home/first/runtime /home/second/runtime
  chown -R nobody:nogroup /home/first && chown -R "$1:$1" /home/second' sh "$second_uid"
# openbox at times does not manage a new display within the 5 s that
# start_virtual_display gives it (twice here under scripts/test.sh, once in
# seven bare starts; the cause is not known): a new display, three at most.
for _ in 1 2 3; do start_virtual_display 1280 800 && break; done
[ -n "${virtual_display_server:-}" ] || fail "no virtual display"
as_first=(inside setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin
  HOME=/home/first XDG_RUNTIME_DIR=/home/first/runtime DISPLAY="$DISPLAY")
as_second=(inside setpriv --reuid="$second_uid" --regid="$second_uid" --clear-groups env -i
  PATH=/usr/bin:/bin HOME=/home/second XDG_RUNTIME_DIR=/home/second/runtime DISPLAY="$DISPLAY")
[ "$("${as_first[@]}" id -u)" -ne 0 ] || fail "not an ordinary user"
[ "$("${as_second[@]}" id -u)" -eq "$second_uid" ] || fail "not the second user"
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
  "${as_user[@]}" "${emulator[@]}" "${@:-/usr/bin/tobbelin}" >>"$work/output.txt" 2>&1 &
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
  for _ in $(seq 150); do job_runs "$app" || break; sleep 0.02; done
  job_runs "$app" && fail "still running after a double-click"
  wait "$app" || fail "ended with code $?"
  app=""
}
# The settings file in the user's HOME must hold exactly the position X Y.
holds() {
  local stored="$root$1/.config/tobbelin/tobbelin.ini"
  as_root test -f "$stored" || fail "no settings in $stored"
  [ "$(as_root cat "$stored")" = "$(printf '[Ferrowind Tobbelin]\r\nTop=%d\r\nLeft=%d\r' $(($3 * 15)) $(($2 * 15)))" ] ||
    fail "$stored holds: $(as_root cat -A "$stored")"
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
holds /home/first $mx $my
[ ! -e "$root/usr/bin/tobbelin.ini" ] || fail "a settings file in /usr/bin"
start $mx $my
if [ -n "${CHECK_DEB_SCREENSHOT:-}" ]; then
  sleep 0.5 # the eyes drawn after the window is mapped
  import -window root "$CHECK_DEB_SCREENSHOT"
fi
double_click_and_end
echo "back at $mx,$my; settings in ~/.config/tobbelin/tobbelin.ini"

echo "== a second user keeps a position of their own"
as_user=("${as_second[@]}")
start $centre_x 0
drag -300 400
sx=$((centre_x - 300)) sy=400
double_click_and_end
holds /home/second $sx $sy
holds /home/first $mx $my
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
# The user's own files: only the user (and root) may read ~/.config.
entry="$root/home/first/.config/autostart/tobbelin.desktop"
as_root desktop-file-validate "$entry"
exec_line=$(as_root sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = /usr/bin/tobbelin ] || fail "the autostart entry runs '$exec_line'"
start $mx $my "$exec_line"
double_click_and_end
"${as_user[@]}" tobbelin-autostart off
! as_root test -e "$entry" || fail "autostart off left $entry"

echo "== apt-get remove, dpkg --purge, apt-get autoremove --purge"
apt_get remove tobbelin >/dev/null
left=""
while read -r f; do [ -e "$root$f" ] && left+=" $f"; done <<<"$files"
[ -z "$left" ] || fail "left after removal:$left"
inside dpkg --purge tobbelin >/dev/null 2>&1 # already gone with its files: only says so
apt_get autoremove --purge >/dev/null
! inside dpkg-query -W tobbelin >/dev/null 2>&1 || fail "dpkg still knows the package"
after=$(contents)
[ "$before" = "$after" ] || fail "the system is not as it was before: $(diff <(echo "$before") <(echo "$after"))"
echo "removed: none of its $(wc -l <<<"$files") files is left, and the system is as it was"
