#!/usr/bin/env bash
# Runs a headless KWin (Wayland, with XWayland) until it is killed.
#   run-kwin.sh FOLDER [--outputs N] [--size WxH]
# FOLDER receives the session's home, runtime folder and log. Once KWin is
# up, FOLDER/env holds what a client needs, NAME=value a line: DISPLAY,
# WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR. Outputs stand
# side by side, the first one primary. Kill the whole process group, or close
# the pipe given as fd 3, to end it.
set -euo pipefail

folder=$1
shift
outputs=1
size=1920x1080
while [ $# -gt 0 ]; do
  case $1 in
    --outputs) outputs=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    *) echo "run-kwin.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

# Given a pipe as fd 3 (a test holds its other end): once that end closes,
# even because the test was killed, the whole session goes.
if [ -e /proc/self/fd/3 ]; then
  { cat <&3 >/dev/null; kill -TERM 0; } &
  exec 3<&-
fi

export HOME=$folder/home XDG_RUNTIME_DIR=$folder/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS
# Tests move the pointer with fake input and take screenshots.
export KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1

# The packaged binary carries a file capability (cap_sys_resource); where the
# capability is not allowed (a container) it cannot be started. A plain copy
# does without.
cp /usr/bin/kwin_wayland "$folder/kwin_wayland"

# KWin starts this once XWayland is up; it writes the client's environment.
cat > "$folder/ready.sh" <<EOS
#!/usr/bin/env bash
cat > "$folder/env.new" <<EOT
DISPLAY=\$DISPLAY
WAYLAND_DISPLAY=\$WAYLAND_DISPLAY
DBUS_SESSION_BUS_ADDRESS=\$DBUS_SESSION_BUS_ADDRESS
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
EOT
mv "$folder/env.new" "$folder/env"
exec sleep infinity
EOS
chmod +x "$folder/ready.sh"
exec dbus-run-session -- "$folder/kwin_wayland" --virtual --xwayland --socket wayland-0 \
  --width "${size%x*}" --height "${size#*x}" --output-count "$outputs" \
  --exit-with-session "$folder/ready.sh" > "$folder/kwin.log" 2>&1
