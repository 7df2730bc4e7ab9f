#!/usr/bin/env bash
# Runs a headless KWin (Wayland, with XWayland) until it is killed.
#   run-kwin.sh FOLDER [--outputs N] [--size WxH] [--backend virtual|x11-windowed]
#               [--scale S]
# FOLDER receives the session's home, runtime folder and log. Once KWin is
# up, FOLDER/env holds what a client needs, NAME=value a line: DISPLAY,
# WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, and
# OUTPUTS_DISPLAY. Outputs stand side by side, the first one primary. Kill the
# whole process group, or close the pipe given as fd 3, to end it.
# --scale is KWin 5.27's, for all outputs (--size is then their logical
# size); KWin 6 reads its outputs' scales from FOLDER/home/.config's
# kwinoutputconfig.json, if there is one (--size is then their mode).
#
# The virtual backend (default) shows nothing anywhere; KWin's screenshots
# need it to composite with OpenGL, which KWin 6 does only with a DRM render
# node. The x11-windowed backend shows each output as a window on a private
# Xvfb, whose display OUTPUTS_DISPLAY names, where they can be read.
set -euo pipefail

folder=$1
shift
outputs=1
size=1920x1080
backend=virtual
scale=()
while [ $# -gt 0 ]; do
  case $1 in
    --outputs) outputs=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --backend) backend=$2; shift 2 ;;
    --scale) scale=(--scale "$2"); shift 2 ;;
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

# KWin 6 holds the pointer at an edge between two outputs until it has pushed
# 100 pixels further: moves from one to the other would stop short.
mkdir -p "$HOME/.config"
printf '[EdgeBarrier]\nEdgeBarrier=0\nCornerBarrier=false\n' > "$HOME/.config/kwinrc"

# The packaged binary carries a file capability (cap_sys_resource); where the
# capability is not allowed (a container) it cannot be started. A plain copy
# does without.
cp /usr/bin/kwin_wayland "$folder/kwin_wayland"

outputs_display=""
backend_options=(--virtual)
if [ "$backend" = x11-windowed ]; then
  # A strip below the outputs, where that server's own pointer is kept out of
  # KWin's way (KWin takes its motion as input).
  Xvfb -displayfd 4 -screen 0 "$((${size%x*} * outputs))x$((${size#*x} + 16))x24" -nolisten tcp \
    4>"$folder/xvfb.display" >"$folder/xvfb.log" 2>&1 &
  for _ in $(seq 500); do [ -s "$folder/xvfb.display" ] && break; sleep 0.02; done
  [ -s "$folder/xvfb.display" ] || { echo "run-kwin.sh: Xvfb did not start" >&2; exit 1; }
  outputs_display=:$(cat "$folder/xvfb.display")
  backend_options=(--x11-display "$outputs_display")
fi

# KWin starts this once XWayland is up; it writes the client's environment.
cat > "$folder/ready.sh" <<EOS
#!/usr/bin/env bash
cat > "$folder/env.new" <<EOT
DISPLAY=\$DISPLAY
WAYLAND_DISPLAY=\$WAYLAND_DISPLAY
DBUS_SESSION_BUS_ADDRESS=\$DBUS_SESSION_BUS_ADDRESS
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
OUTPUTS_DISPLAY=$outputs_display
EOT
mv "$folder/env.new" "$folder/env"
exec sleep infinity
EOS
chmod +x "$folder/ready.sh"
exec dbus-run-session -- "$folder/kwin_wayland" "${backend_options[@]}" --xwayland --socket wayland-0 \
  --width "${size%x*}" --height "${size#*x}" --output-count "$outputs" "${scale[@]}" \
  --exit-with-session "$folder/ready.sh" > "$folder/kwin.log" 2>&1
