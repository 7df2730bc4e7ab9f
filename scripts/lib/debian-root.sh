# Sourced by the scripts that build or test in a Debian system of its own (a
# root made with debootstrap), so that nothing of this machine's own system
# reaches what they build or check there:
#   as_root COMMAND...                  COMMAND as root: itself when root, else through sudo
#   make_debian_root SUITE DIR          a minimal SUITE (bookworm, trixie, forky: testing)
#                                       in DIR, from the Debian mirror the host's apt uses
#   in_root [--private-network] [--bind DIR] ROOT COMMAND...
#                                       COMMAND run as root in ROOT (as_root)
#   remove_debian_root DIR              removes DIR, unless something is mounted in it
#   remove_debian_roots DIR             removes every root in DIR, then DIR
# CI and SOURCE_DATE_EPOCH, where set, reach COMMAND.

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The mirror of the host's Debian packages, as apt itself names it.
debian_mirror() {
  local mirror
  mirror=$(apt-cache policy | awk -v suite="$(. /etc/os-release && echo "$VERSION_CODENAME")/main" \
    '$3 == suite { print $2; exit }')
  echo "${mirror:-http://deb.debian.org/debian}"
}

make_debian_root() {
  local suite=$1 dir=$2 script=()
  remove_debian_root "$dir.new" || return 1
  as_root mkdir -p "$(dirname "$dir")"
  # A debootstrap older than the suite has no script named for it: the
  # suite still in the making is made as sid is.
  if [ ! -e "/usr/share/debootstrap/scripts/$suite" ]; then
    script=(/usr/share/debootstrap/scripts/sid)
  fi
  if ! as_root debootstrap --variant=minbase "$suite" "$dir.new" "$(debian_mirror)" \
    "${script[@]}" >"$dir.log" 2>&1; then
    tail -n 20 "$dir.log" >&2
    return 1
  fi
  if [ ${#script[@]} -ne 0 ]; then
    # A mirror's copy of testing can be older than its Release file's
    # Valid-Until, which apt would then refuse.
    echo 'Acquire::Check-Valid-Until "false";' |
      as_root tee "$dir.new/etc/apt/apt.conf.d/50tobbelin-valid-until" >/dev/null
  fi
  as_root cp /etc/resolv.conf "$dir.new/etc/resolv.conf"
  as_root mv "$dir.new" "$dir" # only a finished system is used
}

remove_debian_root() {
  [ -e "$1" ] || return 0
  # Never remove a tree that something is still mounted in.
  if grep -q " $1/" /proc/mounts; then
    echo "$1: something is mounted in it" >&2
    return 1
  fi
  as_root rm -rf --one-file-system "$1"
}

remove_debian_roots() {
  local dir kept=""
  for dir in "$1"/*; do
    if [ -d "$dir" ]; then remove_debian_root "$dir" || kept=yes; fi
  done
  if [ -z "$kept" ]; then as_root rm -rf "$1"; else echo "left $1 in place" >&2; fi
}

# In a mount namespace of its own (the mounts go with it) and, with
# --private-network, a network namespace of its own too: X servers' abstract
# sockets (@/tmp/.X11-unix/Xn) are per network namespace, so a server inside
# never meets the host's. Without it, the host's X servers and network are
# reachable. /tmp, /run and /dev/shm are its own; --bind DIR shows DIR at /src.
in_root() {
  local net=() src=""
  while true; do
    case "$1" in
      --private-network) net=(--net) ;;
      --bind) src=$2 && shift ;;
      *) break ;;
    esac
    shift
  done
  as_root unshare --mount "${net[@]}" --fork --kill-child -- /bin/bash -euc '
    root=$1 src=$2 ci=$3 epoch=$4
    shift 4
    umask 022 # as a system has it, whatever the caller had
    # The root a mount point of its own: a session inside may then make its
    # mounts private (unshare cannot, with / not a mount point).
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    for dir in tmp run dev/shm; do mount -t tmpfs -o mode=1777 tmpfs "$root/$dir"; done
    chmod 755 "$root/run"
    mkdir -m 1777 "$root/tmp/.X11-unix"
    if [ -n "$src" ]; then mkdir -p "$root/src" && mount --bind "$src" "$root/src"; fi
    [ -z "$(command -v ip)" ] || ip link set lo up 2>/dev/null || true
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LANG=C.UTF-8 CI="$ci" ${epoch:+SOURCE_DATE_EPOCH="$epoch"} "$@"
  ' in-root "$1" "$src" "${CI:-}" "${SOURCE_DATE_EPOCH:-}" "${@:2}"
}
