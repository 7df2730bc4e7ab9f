#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test and check; says how
# long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "Root is asked for through sudo, for this alone: installing the Debian packages that are"
  echo "missing (apt-get), and making Debian 12 and 13 systems under /var/tmp and working in them"
  echo "(debootstrap, chroot, mount and network namespaces), where the packages are built,"
  echo "installed and tried and the Debian 13 tests run; and running the Wayland tests, whose GNOME"
  echo "Shell sessions need a /run of their own (a mount namespace). Nothing else is installed on"
  echo "this machine."
  sudo -v
fi
scripts/setup-debian.sh test

# Each step says what it does and, once the next begins, how long it took.
timings=()
step() {
  step_took
  printf '\n=== %s\n' "$*"
  step_name=$1 step_start=$SECONDS
}
step_took() {
  [ -n "${step_name:-}" ] || return 0
  timings+=("$(printf '%5d s  %.70s' $((SECONDS - step_start)) "$step_name")")
  printf '=== %d s\n' $((SECONDS - step_start))
  step_name=""
}
timings_so_far() {
  step_took
  printf '\n=== how long each step took (%d s in all)\n' "$SECONDS"
  printf '%s\n' "${timings[@]}"
}

# ctest, and the names of the tests it skipped. On CI (CI=true: root, every
# package installed) every test runs: a skipped one fails the run.
skipped=$(mktemp)
# A build tree the Wayland tests wrote in as root: given back to the user
# when they end, also when they are interrupted.
given_back=""
give_back() {
  [ -z "$given_back" ] || sudo chown -R "$(id -u):$(id -g)" "$given_back"
  given_back=""
}
trap 'give_back; rm -f "$skipped"; timings_so_far' EXIT
as_root=()  # what ctest runs under: nothing, or sudo (run_ctest_wayland)
run_ctest() {
  local log status=0
  log=$(mktemp)
  "${as_root[@]}" ctest "$@" 2>&1 | tee "$log" || status=$?
  grep -E '^[[:space:]]+[0-9]+ - .* \((Skipped|Disabled)\)$' "$log" >>"$skipped" || true
  rm -f "$log"
  if [[ $status -eq 0 && ${CI:-} == true && -s $skipped ]]; then
    echo "skipped on CI, where every test must run:" >&2
    cat "$skipped" >&2
    return 1
  fi
  return "$status"
}
# ctest with ARGS and the labels EXCLUDED left out; the wayland label too,
# run through sudo after the rest when not root: a GNOME Shell session of
# the tests' wants a /run of its own, which only root may mount. sudo's own
# PATH (secure_path), not the user's. What those tests leave in the build
# tree is given back.
run_ctest_wayland() { # EXCLUDED ARGS...
  local excluded=$1 preset status=0
  shift
  if [ "$(id -u)" -eq 0 ]; then
    run_ctest "$@" ${excluded:+-LE "$excluded"}
    return
  fi
  run_ctest "$@" -LE "${excluded:+$excluded|}wayland" || status=$?
  preset=$(printf '%s\n' "$@" | sed -n '/^--preset$/{n;p;}')
  as_root=(sudo env "CI=${CI:-}")
  given_back=build/$preset
  run_ctest --preset "$preset" -L wayland || status=$?
  as_root=()
  give_back
  return "$status"
}

step "format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

step "debug build and all tests (the desktops label: the program under 14 window manager setups)"
cmake --preset dev -DTOBBELIN_EVERY_SUITE=ON >/dev/null
cmake --build --preset dev
# The Wine tests run the Windows executable and its installer: cross-build
# them first, so that they never skip.
cmake --preset windows >/dev/null
cmake --build --preset windows
(cd build/windows && cpack >/dev/null) # the portable zip and the installer
run_ctest_wayland "" --preset dev -j2

step "the program under valgrind: every X11 test that starts it; no memory errors, no definite leaks"
# A copy that valgrind finds at fault ends with code 99, and what valgrind
# says fails the test that started it, also where the copy was stopped. Not
# QuickHandTest, a drag faster than the program: under valgrind the program
# reads the press once the button is up again, and then rightly moves
# nothing (ReleaseTest), so there is no drag to store.
TOBBELIN_TEST_WRAPPER="/usr/bin/valgrind -q --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite --show-leak-kinds=definite" \
  run_ctest --preset dev -L x11 -E 'QuickHandTest' -j2

# The Debian systems the release below is built in are made beside the next
# two steps, which only build: their downloads wait on the network, not on
# the processor.
source scripts/lib/debian-root.sh
systems=$(mktemp -d /var/tmp/release-systems-XXXXXX)
scripts/release.sh --systems "$systems" --prepare >build/release-systems.log 2>&1 &
prepare=$!
prepare_started=$SECONDS
# So are the Debian 13 and testing systems the tests run in at the end.
scripts/debian-system.sh 13 --prepare >build/debian13-system.log 2>&1 &
prepare13=$!
scripts/debian-system.sh testing --prepare >build/testing-system.log 2>&1 &
prepare_testing=$!
trap 'give_back; wait "$prepare" "$prepare13" "$prepare_testing" 2>/dev/null || true
  remove_debian_roots "$systems"; rm -f "$skipped"; timings_so_far' EXIT

step "static analysis"
# Two at a time. The program with every check; the tests (not the fuzzers,
# built by another compiler, nor the Wine probe, a Windows program) without
# the path-sensitive analyzer, which takes three quarters of their time:
# they run under the sanitizers below instead.
git ls-files 'app/*.cpp' 'watcher/*.cpp' 'shaping/*.cpp' 'settings/*.cpp' 'platform/*.cpp' \
  ':!platform/win32/*' |
  xargs -P2 -n4 clang-tidy -p build/dev --quiet --extra-arg=-Wno-unknown-warning-option 2>/dev/null
git ls-files 'tests/*.cpp' ':!tests/fuzz/*' ':!tests/wine/probe.cpp' |
  xargs -P2 -n4 clang-tidy -p build/dev --quiet --checks=-clang-analyzer-* \
    --extra-arg=-Wno-unknown-warning-option 2>/dev/null
# The Windows backend, as the cross compiler sees it: its target and its C++
# library headers, which clang does not find by itself.
mingw_includes=()
while read -r dir; do mingw_includes+=("--extra-arg=-isystem$dir"); done < <(
  echo | x86_64-w64-mingw32-g++ -E -x c++ - -v 2>&1 |
    sed -n '/<...> search starts here/,/End of search list/p' | grep '/include/c++')
git ls-files 'platform/win32/*.cpp' |
  xargs clang-tidy -p build/windows --quiet --extra-arg=--target=x86_64-w64-mingw32 \
    --extra-arg=-nostdinc++ "${mingw_includes[@]}" --extra-arg=-Wno-unknown-warning-option 2>/dev/null

step "the sanitizers' build (address and undefined behaviour)"
cmake --preset asan -DTOBBELIN_EVERY_SUITE=ON >/dev/null
cmake --build --preset asan

step "arm64: the unit, headless and X11 tests built for arm64, run under qemu-user"
# Where arm64 differs (char is unsigned, long and pointers 64 bits as here,
# stricter alignment), on the program's own code: every test program and
# every copy of the program the X11 tests start runs under qemu-aarch64, the
# arm64 libraries through multiarch. The wrapper makes the X11 tests allow
# for a slower tick, as under valgrind.
cmake --preset arm64 >/dev/null
# Only what these labels run: not the window managers' tests nor the artwork
# generators.
cmake --build --preset arm64 --target tobbelin unit_tests fixture_tests headless_tests x11_unit_tests \
  x11_tests
# Not the two X11 cases that start the program through a host tool of their
# own (env GDK_SCALE=2, prlimit): the wrapper goes before that tool, and
# qemu-aarch64 cannot run an amd64 program.
TOBBELIN_TEST_WRAPPER=/usr/bin/qemu-aarch64 run_ctest --preset arm64 -L 'unit|headless|x11' \
  -E 'gdk_scale_2|a_write_that_cannot_complete' -j2

step "a release, built twice: the .debs for Debian 12 and 13 (amd64 and arm64) and the Windows zip and installer, each the same to the byte; each .deb checked by lintian, installed, used and purged in a fresh system of its release"
wait "$prepare" || { cat build/release-systems.log >&2; exit 1; }
wait "$prepare13" || { cat build/debian13-system.log >&2; exit 1; }
wait "$prepare_testing" || { cat build/testing-system.log >&2; exit 1; }
cat build/release-systems.log
echo "(the systems, Debian 13's and testing's too, were made beside the steps before, in $((step_start - prepare_started)) s)"
rm -rf build/release-check
scripts/release.sh --twice --systems "$systems" build/release-check

step "address and undefined-behaviour sanitizers: every test but Wine's and the window managers'"
# The desktops label runs the program's X11 paths again under other window
# managers: what the sanitizers look for is in the x11 label already, and
# under them it would take some five minutes of processor time more.
run_ctest_wayland 'wine|desktops' --preset asan -j2

step "Debian 13: the unit, headless and Wayland tests with GNOME Shell 48, KWin 6.3 and GCC 14, in a system of its own"
cat build/debian13-system.log
TOBBELIN_SYSTEM_PREPARED=true scripts/debian-system.sh 13

step "Debian testing: the unit, headless and Wayland tests with GNOME Shell 50, KWin 6.7 and GCC 16, in a system of its own"
cat build/testing-system.log
TOBBELIN_SYSTEM_PREPARED=true scripts/debian-system.sh testing

step "fuzzing the settings file and number reading (a short run; longer by hand)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target profile_fuzz val_fuzz
run_ctest --preset fuzz

if [[ -s $skipped ]]; then
  step "skipped tests (each also says why in its output)"
  cat "$skipped"
fi
