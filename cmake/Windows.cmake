# What a Windows build needs beyond the common set-up: the system libraries
# of the timing and the console, GoogleTest built from source when none is
# installed for the target, and the window only where Qt 6 for Windows is.
if(TOLVIK_BUILD_TESTS AND NOT TARGET GTest::gtest)
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
        set(TOLVIK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
            "GoogleTest sources, built along when no GoogleTest is installed for the target")
        if(NOT EXISTS ${TOLVIK_GTEST_SOURCE_DIR}/CMakeLists.txt)
            message(FATAL_ERROR "GoogleTest for the target not found, nor its sources in "
                                "${TOLVIK_GTEST_SOURCE_DIR} (Debian: libgtest-dev)")
        endif()
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
        add_subdirectory(${TOLVIK_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                         SYSTEM)
        foreach(target gtest gtest_main)
            # GoogleTest's own warnings are not ours to fix.
            target_compile_options(${target} PRIVATE -Wno-error)
            if(NOT TARGET GTest::${target})
                add_library(GTest::${target} ALIAS ${target})
            endif()
        endforeach()
    endif()
endif()

if(TOLVIK_BUILD_GUI)
    find_package(Qt6 6.4 QUIET COMPONENTS Widgets)
    if(NOT Qt6_FOUND)
        message(STATUS "Qt 6 for Windows not found: the window (tolvik.exe) is left out")
        set(TOLVIK_BUILD_GUI OFF)
    endif()
endif()
