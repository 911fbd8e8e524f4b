# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, so
# that std::thread and std::mutex work). Programs are linked with a static
# runtime: tolvik-cli.exe runs on a plain Windows with no DLL beside it.
# Built programs run under wine through scripts/lib/wine-run, which is how
# ctest runs the tests and gtest_discover_tests lists them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOLVIK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOLVIK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLVIK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLVIK_MINGW_PREFIX}-windres)

# Libraries for the target: mingw-w64's own, and Qt 6 for Windows where
# TOLVIK_WINDOWS_QT_DIR (environment or cache) names one.
if(NOT TOLVIK_WINDOWS_QT_DIR AND DEFINED ENV{TOLVIK_WINDOWS_QT_DIR})
    set(TOLVIK_WINDOWS_QT_DIR $ENV{TOLVIK_WINDOWS_QT_DIR})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${TOLVIK_MINGW_PREFIX} ${TOLVIK_WINDOWS_QT_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/wine-run)
