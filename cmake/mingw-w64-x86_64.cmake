# Cross-builds the Windows programs with Debian's mingw-w64 (posix threads, for std::thread).
# Programs are linked statically so that each is one file importing only Windows' own DLLs;
# CMake runs them (test discovery, ctest) through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Wine without address randomisation: Debian's Wine has no preloader to hold the addresses that
# Windows fixes, and about one start in two thousand the system placed the loader's heap over
# the page every Windows process shares (0x7ffe0000). Wine then ended at once with status 1
# and, its errors silenced, without a word.
set(CMAKE_CROSSCOMPILING_EMULATOR setarch;x86_64;--addr-no-randomize;/usr/bin/wine CACHE STRING "")

# -O2 as the Linux build: at -O3, GCC 12 warns falsely of overlapping copies inside
# std::string (GCC bug 105329), and warnings are errors.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for optimised builds")
