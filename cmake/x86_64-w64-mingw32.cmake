# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model). SDL 1.2 and GoogleTest are built for the target into the build
# tree's deps/prefix by scripts/windows-deps.sh; programs built here run on
# this machine under wine, in a wine prefix inside the build tree, so CTest
# can list and run the test cases:
#   scripts/windows-deps.sh build-windows/deps
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
# scripts/check-windows.sh does all of it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Where scripts/windows-deps.sh installed SDL and GoogleTest: deps/prefix in
# the build tree unless the environment names another folder. This file is
# read again for every compiler check, in a scratch build tree, within the
# same process; the environment keeps the first, true build tree's folder.
if(NOT DEFINED ENV{LORENZ_WINDOWS_DEPS})
  set(ENV{LORENZ_WINDOWS_DEPS} "${CMAKE_BINARY_DIR}/deps/prefix")
endif()
set(LORENZ_WINDOWS_DEPS "$ENV{LORENZ_WINDOWS_DEPS}")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${LORENZ_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must find only the Windows SDL's .pc file, never the build
# machine's own.
set(ENV{PKG_CONFIG_LIBDIR} "${LORENZ_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Test programs run under wine with the build tree's own prefix (never the
# user's ~/.wine) and find SDL.dll on WINEPATH.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh"
    "${CMAKE_BINARY_DIR}/wine-prefix" "${LORENZ_WINDOWS_DEPS}/bin")
