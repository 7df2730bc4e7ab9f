# Sourced by the scripts that need a desktop without a screen:
#   start_virtual_display WIDTH HEIGHT   # Xvfb on a free display, openbox on it, DISPLAY set
#   stop_virtual_display
# start_virtual_display fails (status 1, and says why) when no server of its
# own came up in five tries or openbox did not start managing it.
source "$(dirname "${BASH_SOURCE[0]}")/jobs.sh"

start_virtual_display() {
  local attempt up=
  for attempt in 1 2 3 4 5; do
    # Xvfb picks a free display itself and writes its number once it accepts
    # clients, so scripts running side by side never share one.
    virtual_display_number=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp 3>"$virtual_display_number" >/dev/null 2>&1 &
    virtual_display_server=$!
    for _ in $(seq 200); do
      grep -q '^[0-9][0-9]*$' "$virtual_display_number" && break
      sleep 0.05
    done
    export DISPLAY=":$(tr -dc 0-9 <"$virtual_display_number")"
    # A server of another kind that listens on the same number (an Xwayland
    # whose lock file lives elsewhere) would answer in its place: check that
    # the screen is the one asked for.
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    if [[ $(xdpyinfo 2>/dev/null) == *"dimensions:    $1x$2 pixels"* ]]; then
      up=yes
      break
    fi
    echo "virtual display: $DISPLAY is not the server just started (try $attempt of 5)" >&2
    stop_virtual_display
  done
  if [[ -z $up ]]; then
    echo "virtual display: no server of its own came up in 5 tries" >&2
    return 1
  fi
  openbox >/dev/null 2>&1 &
  virtual_display_manager=$!
  for _ in $(seq 100); do
    # "...(WINDOW): window id # 0x...", not "no such atom on any window".
    [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id #"* ]] && return 0
    sleep 0.05
  done
  echo "virtual display: openbox did not start managing $DISPLAY within 5 s" >&2
  stop_virtual_display
  return 1
}

stop_virtual_display() {
  end_jobs "${virtual_display_manager:-}" "${virtual_display_server:-}"
  rm -f "${virtual_display_number:-}"
  virtual_display_manager= virtual_display_server=
}
