# Sourced by the scripts that start programs in the background and end them:
#   job_runs PID          true while PID is a job of this shell that still runs
#   end_jobs [PID]...     SIGTERM to those of PID... that still run; with no
#                         PID, to every job of this shell that still runs
# A process's number is the script's only while the process runs: once it has
# ended, the system gives the number to a process started later, on a busy
# machine within minutes, and that may be another program's X server. So the
# number of a job that has ended is never signalled.
job_runs() {
  [ -n "${1:-}" ] && jobs -rp | grep -qx -- "$1"
}

end_jobs() {
  local pid
  if [ $# -eq 0 ]; then
    # shellcheck disable=SC2046 # one process id a word
    set -- $(jobs -rp)
  fi
  for pid in "$@"; do
    if job_runs "$pid"; then kill "$pid" 2>/dev/null || true; fi
  done
}
