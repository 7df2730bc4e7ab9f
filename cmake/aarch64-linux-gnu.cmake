# Cross-builds for arm64 (64-bit Raspberry Pi OS, ARM laptops) on an amd64
# Debian with its cross compiler (g++-aarch64-linux-gnu) and the arm64
# libraries installed beside the host's (multiarch: libx11-dev:arm64 and the
# rest). Used by the release-arm64 and arm64 presets.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Programs of the build machine (wayland-scanner, pkg-config), the arm64
# copies of the libraries: multiarch keeps them under the usual prefix.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# The tests' programs run under qemu-user, invoked directly.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
