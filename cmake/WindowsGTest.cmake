# GoogleTest for a Windows build: an installed one for the target if there
# is one, else built along from Debian's sources (libgtest-dev).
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
