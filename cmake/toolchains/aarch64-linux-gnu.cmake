# Cross-building edita for arm64 Debian (Raspberry Pi OS 64-bit is Debian bookworm for arm64) on an
# amd64 Debian with multiarch: the cross compiler of crossbuild-essential-arm64, the target's
# libraries and .pc files of the :arm64 development packages in /usr/lib/aarch64-linux-gnu, and
# qemu-user to run what the build and the tests run (scripts/install-deps cross-arm64 installs
# them all).
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
# or the preset arm64 (CMakePresets.json). The programs of the build machine (wayland-scanner,
# msgfmt, the resource generators, which are CMake scripts) are looked for on it as ever.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The target's .pc files, never the build machine's.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config of the target")
# Multiarch needs no sysroot: libraries and headers are found in the target's folders under /usr,
# programs on the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# What runs a program of the target: qemu-user, through the arm64 loader that libc6:arm64 puts in
# /lib. ctest runs the test programs through it, and gtest_discover_tests lists their cases.
find_program(EDITA_QEMU_AARCH64 qemu-aarch64)
if(EDITA_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${EDITA_QEMU_AARCH64})
endif()
