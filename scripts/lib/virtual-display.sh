# Sourced by the scripts that need a desktop without a screen:
#   start_virtual_display WIDTH HEIGHT   # Xvfb on a free display, openbox on it, DISPLAY set
#   stop_virtual_display
start_virtual_display() {
  local attempt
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
    [[ $(xdpyinfo 2>/dev/null) == *"dimensions:    $1x$2 pixels"* ]] && break
    echo "virtual display: $DISPLAY is not the server just started; another try" >&2
    stop_virtual_display
  done
  openbox >/dev/null 2>&1 &
  virtual_display_manager=$!
  for _ in $(seq 100); do
    [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *window* ]] && break
    sleep 0.05
  done
}

stop_virtual_display() {
  kill "${virtual_display_manager:-}" "${virtual_display_server:-}" 2>/dev/null || true
  rm -f "${virtual_display_number:-}"
}
