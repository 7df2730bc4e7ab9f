#!/usr/bin/env bash
# Times the README's first command on a fresh Debian 12: a minimal system made
# with debootstrap (not timed), a clean clone of this repository's HEAD in it,
# then scripts/run.sh timed from its start until the head's window shows on a
# virtual display. Prints what apt fetched and when each part ended.
#   scripts/first-run-time.sh [MIRROR]      (as root: debootstrap, chroot)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "run as root: it uses debootstrap and chroot" >&2; exit 1; }
scripts/setup-debian.sh test
mirror=${1:-http://deb.debian.org/debian}

work=$(mktemp -d /var/tmp/tobbelin-first-run-XXXXXX)
root="$work/root"
mounts=(proc dev tmp/.X11-unix)
source scripts/lib/virtual-display.sh
cleanup() {
  if job_runs "${run_pid:-}"; then kill -- "-$run_pid" 2>/dev/null || true; fi
  stop_virtual_display
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "$root/${mounts[i]}" 2>/dev/null || true; done
  # Never remove a tree that still has something mounted in it.
  if grep -q " $root/" /proc/mounts; then
    echo "left $work in place: something is still mounted in it" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT

echo "== a minimal Debian 12 (debootstrap --variant=minbase, not timed)"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q --no-local . "$root/root/tobbelin"
git -C "$root/root/tobbelin" checkout -q "$(git rev-parse HEAD)"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
start_virtual_display 1280 800

before=$(chroot "$root" dpkg-query -W | wc -l)
# debootstrap leaves its own packages in apt's cache: count only what comes after.
find "$root/var/cache/apt/archives" -name '*.deb' -delete
echo "== scripts/run.sh in it, timed (load average before: $(cut -d' ' -f1-3 /proc/loadavg))"
start=$(date +%s.%N)
since() { awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f s", b - a }'; }
setsid chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 DISPLAY="$DISPLAY" /root/tobbelin/scripts/run.sh >"$work/run.log" 2>&1 &
run_pid=$!
configured=""
for _ in $(seq 6000); do  # 10 minutes at most
  if [ -z "$configured" ] && [ -e "$root/root/tobbelin/build/release/CMakeCache.txt" ]; then
    configured=$(since)
  fi
  if xdotool search --onlyvisible --classname tobbelin >/dev/null 2>&1; then
    shown=$(since)
    break
  fi
  job_runs "$run_pid" || { cat "$work/run.log" >&2; echo "run.sh ended early" >&2; exit 1; }
  sleep 0.1
done
[ -n "${shown:-}" ] || { tail -n 20 "$work/run.log" >&2; echo "no window within 10 minutes" >&2; exit 1; }

debs=("$root"/var/cache/apt/archives/*.deb)
fetched=$(du -cb "${debs[@]}" | awk 'END { printf "%.0f MB", $1 / 1e6 }')
added=$(($(chroot "$root" dpkg-query -W | wc -l) - before))
echo "packages installed: $added (${#debs[@]} fetched, $fetched)"
echo "apt done, build configured by: ${configured:-?}"
echo "the head on the screen after: $shown"
/usr/bin/import -window root "$work/first-run.png" && cp "$work/first-run.png" /tmp/tobbelin-first-run.png
echo "screenshot: /tmp/tobbelin-first-run.png"
