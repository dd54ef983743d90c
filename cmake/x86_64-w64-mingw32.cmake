# Cross build for Windows x86-64 with Debian's MinGW-w64 (posix threads), against
# the libraries in a private prefix (packaging/win64/build_deps.sh) and the
# compiler's own Windows headers and libraries. The build machine's /usr/include
# and /usr/lib never reach the compiler: glibc headers shadow the MinGW ones.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(VELOUR_WIN64_PREFIX "" CACHE PATH "Prefix holding the Windows builds of the third-party libraries")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VELOUR_WIN64_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(VELOUR_WIN64_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} "${VELOUR_WIN64_PREFIX}/lib/pkgconfig:${VELOUR_WIN64_PREFIX}/share/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
    # Debian's JUCE CMake files link a bare "z" (zlib comes from libz-mingw-w64-dev).
    link_directories(${VELOUR_WIN64_PREFIX}/lib)
endif()

# Nothing but Windows' own DLLs at run time: the C++ runtime, libgcc and
# winpthreads go into each program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# Release programs carry no symbols (the static runtime libraries bring theirs).
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_RELEASE_INIT "-s")
endforeach()

# Programs the build runs itself (the preset writer) go through Wine, in a prefix of
# the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../packaging/win64/wine_run.sh)
