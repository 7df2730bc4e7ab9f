#!/usr/bin/env bash
# Makes every artifact of a release from the commit checked out (HEAD as git
# archive gives it, not the working tree) into one folder:
#   tobbelin-VERSION.tar.gz                  the source
#   tobbelin_VERSION~debian12_amd64.deb      built in a fresh Debian 12 system
#   tobbelin_VERSION~debian13_amd64.deb      built in a fresh Debian 13 system
#   tobbelin_VERSION~debian12_arm64.deb      the same for arm64 (Raspberry Pi
#   tobbelin_VERSION~debian13_arm64.deb      OS), cross-built in those systems
#   tobbelin-VERSION-windows-x64-setup.exe   the Windows installer and the
#   tobbelin-VERSION-windows-x64.zip         portable zip, cross-built in the
#                                            Debian 12 system
#   SHA256SUMS
# VERSION is the project's (CMakeLists.txt). Each .deb passes its release's
# lintian, then is installed, used and purged in another fresh system of its
# release (scripts/check-deb.sh). Built from the same commit, every artifact
# is the same to the byte: its times are the commit's (SOURCE_DATE_EPOCH) and
# it names no folder it was built in. --twice builds each artifact once more,
# in another folder, and fails unless the two are the same.
#   scripts/release.sh [--twice] [--systems DIR [--prepare]] [FOLDER]
# FOLDER: build/release-VERSION unless given; new or empty. The Debian systems
# are made with debootstrap, from the mirror the host's apt uses, under
# /var/tmp/release-*, and removed at the end; with --systems, in DIR, or taken
# from there when a run with --prepare (which makes them and stops) has made
# them, and DIR is the caller's to remove. Needs root for debootstrap, chroot
# and namespaces: asks through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/debian-root.sh
source scripts/lib/jobs.sh
fail() {
  echo "release: $*" >&2
  exit 1
}

twice="" systems="" prepare=""
while [ $# -gt 0 ]; do
  case $1 in
    --twice) twice=yes ;;
    --systems) systems=$2 && shift ;;
    --prepare) prepare=yes ;;
    *) break ;;
  esac
  shift
done
[ -n "$systems" ] || [ -z "$prepare" ] || fail "--prepare needs --systems DIR"
version=$(git show HEAD:CMakeLists.txt | sed -n 's/^project(tobbelin VERSION \([0-9.]*\) .*/\1/p')
[ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
out=${1:-build/release-$version}
[ -n "$prepare" ] || [ ! -e "$out" ] || [ -z "$(ls -A "$out")" ] || fail "$out is not empty"
scripts/setup-debian.sh release
if [ "$(id -u)" -ne 0 ]; then
  echo "release: root is asked for through sudo, for debootstrap, chroot and namespaces"
  sudo -v
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
name=tobbelin-$version
start=$(date +%s.%N)
lap() { awk -v a="$start" -v b="$(date +%s.%N)" -v what="$1" 'BEGIN { printf "== %s: %.0f s in all\n", what, b - a }'; }

work=$(mktemp -d /var/tmp/release-XXXXXX)
own_systems=""
if [ -z "$systems" ]; then
  systems=$work/systems own_systems=yes
fi
mkdir -p "$systems"
systems=$(realpath "$systems") # as the kernel names the systems' processes' roots

declare -A kinds=([bookworm]="deb arm64 windows" [trixie]="deb arm64") pids=()
# At the end, also on Ctrl-C: the builds of both suites stopped, and every
# process that still runs in a system ended and waited for, before a system
# is removed.
stop_builds() {
  local signal inside
  end_jobs
  for signal in TERM TERM TERM TERM TERM KILL; do
    # (find fails on processes that end while it looks)
    inside=$(as_root find /proc -mindepth 2 -maxdepth 2 -name root -lname "$systems/*" \
      -printf '%h\n' 2>/dev/null | sed 's|^/proc/||' || true)
    [ -n "$inside" ] || return 0
    # shellcheck disable=SC2086 # one process id a word
    as_root kill -s "$signal" $inside 2>/dev/null || true
    sleep 1
  done
}
trap 'stop_builds; [ -z "$own_systems" ] || remove_debian_roots "$systems"; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# In SYSTEMS/SUITE a fresh system with what building the kinds named (deb,
# arm64, windows) needs; in SYSTEMS/SUITE.fresh one as debootstrap made it,
# for trying the package.
make_system() {
  local suite=$1 root=$systems/$1
  shift
  remove_debian_root "$root" && remove_debian_root "$root.fresh"
  make_debian_root "$suite" "$root.fresh"
  as_root cp -a "$root.fresh" "$root"
  lap "$suite: debootstrap"
  git show HEAD:scripts/setup-debian.sh | as_root tee "$root/root/setup-debian.sh" >/dev/null
  in_root "$root" /bin/bash /root/setup-debian.sh "$@"
  touch "$systems/$suite.ready"
  lap "$suite: packages for building ($*)"
}

# Runs COMMAND SUITE KINDS... for both suites at once, each into its log, and
# shows the lines of each that say what it did.
for_both() {
  local suite failed=""
  for suite in bookworm trixie; do
    # shellcheck disable=SC2086 # the kinds, one word each
    "$1" "$suite" ${kinds[$suite]} >"$work/$suite.log" 2>&1 &
    pids[$suite]=$!
  done
  for suite in bookworm trixie; do
    if wait "${pids[$suite]}"; then
      grep -E '^(== [a-z]+:|lintian|the same)' "$work/$suite.log"
    else
      tail -n 40 "$work/$suite.log" >&2
      failed+=" $suite"
    fi
  done
  [ -z "$failed" ] || fail "$1 failed for:$failed"
}

if [ -n "$prepare" ]; then
  for_both make_system
  exit 0
fi

mkdir -p "$out"
out=$(realpath "$out")
echo "== $name from $(git rev-parse --short HEAD) ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC')) into $out"
git -c tar.umask=0022 archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$out/$name.tar.gz"

# Unpacks the source in ROOT at DIR, which it empties first (an earlier
# run's source and build tree go), and builds there the packages named (deb,
# arm64, windows) with the release build's presets.
build_packages() {
  local root=$1 dir=$2 kind preset generators
  shift 2
  as_root rm -rf --one-file-system "${root:?}$dir"
  as_root mkdir -p "$root${dir%/*}"
  as_root tar -xzf "$out/$name.tar.gz" -C "$root${dir%/*}"
  for kind in "$@"; do
    case $kind in
      deb) preset=release generators=DEB ;;
      arm64) preset=release-arm64 generators=DEB ;;
      windows) preset=windows generators="ZIP;NSIS" ;;
    esac
    echo "== build: $kind, in $dir"
    in_root "$root" /bin/bash -euc 'cd "$1" && cmake --preset "$2" && cmake --build --preset "$2" &&
      cd "build/$2" && cpack -G "$3"' build "$dir" "$preset" "$generators"
  done
}

# The artifacts of KIND that a build in DIR made.
artifacts() {
  case $2 in
    deb) echo "$1"/build/release/tobbelin_*.deb ;;
    arm64) echo "$1"/build/release-arm64/tobbelin_*.deb ;;
    windows) echo "$1/build/windows/$name-windows-x64.zip" "$1/build/windows/$name-windows-x64-setup.exe" ;;
  esac
}

# In a fresh system of SUITE: the source unpacked and built, the packages
# named (deb, arm64, windows) copied out, the .debs checked by lintian; with
# --twice built again in another folder and compared.
release_on() {
  local suite=$1 root=$systems/$1 file kind first=/build/$name again=/build/once-more/$name
  shift
  [ -e "$systems/$suite.ready" ] || make_system "$suite" "$@"
  build_packages "$root" "$first" "$@"
  for kind in "$@"; do
    for file in $(artifacts "$root$first" "$kind"); do cp "$file" "$out/"; done
  done
  in_root "$root" setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp \
    /bin/sh -c 'lintian --fail-on error,warning "$1"/build/release*/tobbelin_*.deb' lintian "$first"
  echo "lintian ($suite): no errors or warnings, amd64 and arm64"
  lap "$suite: built"
  if [ -n "$twice" ]; then
    build_packages "$root" "$again" "$@"
    for kind in "$@"; do
      for file in $(artifacts "$root$again" "$kind"); do
        cmp "$file" "$out/${file##*/}" || fail "${file##*/} differs when built again"
        echo "the same when built again: ${file##*/}"
      done
    done
    lap "$suite: built again, the same"
  fi
}

# Both at once: their downloads and builds overlap.
for_both release_on

zip=$out/$name-windows-x64.zip
listing=$(in_root --bind "$out" "$systems/bookworm" cmake -E tar tf "/src/${zip##*/}")
[ "$listing" = "$(printf '%s\n' "$name-windows-x64/tobbelin.exe" "$name-windows-x64/LICENSE.txt")" ] ||
  fail "the zip holds: $listing"
echo "the zip holds tobbelin.exe and LICENSE.txt in $name-windows-x64/"

# The arm64 packages as on a Raspberry Pi, the program under qemu-user.
for release in 12:bookworm 13:trixie; do
  suite=${release#*:}
  for arch in amd64 arm64; do
    scripts/check-deb.sh "$suite" "$out/tobbelin_$version~debian${release%:*}_$arch.deb" "$systems/$suite.fresh"
    lap "$suite: the $arch package installed, used and purged"
  done
done

(cd "$out" && sha256sum -- * >SHA256SUMS)
echo "== $out"
(cd "$out" && ls -l --time-style=+ -- * && cat SHA256SUMS)
