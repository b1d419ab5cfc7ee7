# Cross-compiles for 64-bit ARM Linux with Debian's cross toolchain (crossbuild-essential-arm64) against the
# :arm64 libraries, which Debian installs beside the host's; the results run here under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Debian keeps the arm64 libraries in /usr/lib/aarch64-linux-gnu and shares /usr/include: search from / but
# only for the target's libraries and packages, and run the host's own programs.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# ctest (and test discovery) run the arm64 programs under user-mode emulation, with the loader of the
# :arm64 libc6 in /lib. Not the cross toolchain's (-L /usr/aarch64-linux-gnu): its loader is an older glibc
# build than the libc6:arm64 that the host's library cache points it to, the two disagree on their private
# data, and the first thread a program starts never starts.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/)
