#!/usr/bin/env bash
# Runs a headless GNOME Shell (Wayland, with XWayland) until it is killed.
#   run-gnome.sh FOLDER [--monitor WxH]... [--enable UUID]... [--user-settings]
#                [--features LIST]
# FOLDER receives the session's home, runtime folder and log. Once the shell
# is up, FOLDER/env holds what a client needs, NAME=value a line: DISPLAY,
# XAUTHORITY, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR.
# XDG_DATA_DIRS passes through to the shell (where it finds extensions).
# --user-settings: the extensions as FOLDER/home's settings have them (an
# earlier session's), rather than only those given with --enable.
# --features: mutter's experimental features, a GVariant list such as
# "['scale-monitor-framebuffer']". The monitors' scales and layout are read
# from FOLDER/home/.config/monitors.xml, if there is one.
#
# As root on a machine without a running systemd or D-Bus: the shell gets a
# private /run (in a mount namespace of its own) holding its own system bus,
# and nothing there that says logind would answer. Kill the whole process
# group, or close the pipe given as fd 3, to end it.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  exec unshare --mount --propagation private "$0" --inside "$@"
fi
shift
folder=$1
shift
monitors=()
enable=""  # the enabled extensions, as a GVariant list's inside
user_settings=false
features=""
while [ $# -gt 0 ]; do
  case $1 in
    --monitor) monitors+=(--virtual-monitor "$2"); shift 2 ;;
    --enable) enable="${enable:+$enable, }'$2'"; shift 2 ;;
    --user-settings) user_settings=true; shift ;;
    --features) features=$2; shift 2 ;;
    *) echo "run-gnome.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ ${#monitors[@]} -gt 0 ] || monitors=(--virtual-monitor 1920x1080)

# Given a pipe as fd 3 (a test holds its other end): once that end closes,
# even because the test was killed, the whole session goes.
if [ -e /proc/self/fd/3 ]; then
  { cat <&3 >/dev/null; kill -TERM 0; } &
  exec 3<&-
fi

mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /run/dbus
dbus-daemon --system --nofork --nopidfile &
for _ in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.02; done

# Mutter 48 makes a missing /tmp/.X11-unix 1755, and then cannot use it.
[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix

export HOME=$folder/home XDG_RUNTIME_DIR=$folder/runtime XDG_SESSION_TYPE=wayland
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS

settings="gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions \"[$enable]\""
[ "$user_settings" = false ] || settings=""
[ -z "$features" ] || settings="$settings
gsettings set org.gnome.mutter experimental-features \"$features\""

# GNOME Shell 50 and later take screenshots only for the callers they know,
# unless run in unsafe mode.
unsafe=""
[ "$(gnome-shell --version | awk '{ print int($3) }')" -lt 50 ] || unsafe=--unsafe-mode

# Inside the session bus: settings before the shell reads them, then the shell.
cat > "$folder/session.sh" <<EOS
#!/usr/bin/env bash
set -e
$settings
gsettings set org.gnome.desktop.interface enable-animations false
# The pointer starts at (0, 0): a first move there would open the overview.
gsettings set org.gnome.desktop.interface enable-hot-corners false
# GNOME 48 run as root greets with a banner at the top ("Logged in as a
# privileged user") over whatever lies there.
gsettings set org.gnome.desktop.notifications show-banners false
echo "\$DBUS_SESSION_BUS_ADDRESS" > "$folder/bus"
# The tests' own notification server, before the Shell can take the name.
python3 "$(dirname "$0")/notifications.py" "$folder" &
for _ in \$(seq 250); do [ -s "$folder/notifications.pid" ] && break; sleep 0.02; done
exec gnome-shell --headless --wayland ${monitors[*]} $unsafe
EOS
chmod +x "$folder/session.sh"
: > "$folder/shell.log"
dbus-run-session -- "$folder/session.sh" >> "$folder/shell.log" 2>&1 &
session=$!

display=""
for _ in $(seq 1000); do
  kill -0 $session 2>/dev/null || { echo "run-gnome.sh: the shell ended" >&2; exit 1; }
  display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$folder/shell.log")
  auth=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null || true)
  [ -n "$display" ] && [ -n "$auth" ] && [ -s "$folder/bus" ] && break
  sleep 0.02
done
[ -n "$display" ] || { echo "run-gnome.sh: no X display came" >&2; exit 1; }
cat > "$folder/env.new" <<EOS
DISPLAY=$display
XAUTHORITY=$auth
WAYLAND_DISPLAY=wayland-0
DBUS_SESSION_BUS_ADDRESS=$(cat "$folder/bus")
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
EOS
mv "$folder/env.new" "$folder/env"
wait $session
