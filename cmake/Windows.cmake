# What a Windows build needs beyond the common set-up: test programs listed
# in a way that suits wine, and the window only where Qt 6 for Windows is.
if(TOLVIK_BUILD_TESTS AND CMAKE_CROSSCOMPILING)
    # Listing a test program's tests runs it under wine, whose start may take
    # seconds on a loaded machine: list them when ctest runs rather than at
    # every link, with time to spare.
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
    function(gtest_discover_tests target)
        _gtest_discover_tests(${target} ${ARGN} DISCOVERY_TIMEOUT 120)
    endfunction()
endif()

if(TOLVIK_BUILD_GUI)
    find_package(Qt6 6.4 QUIET COMPONENTS Widgets)
    if(NOT Qt6_FOUND)
        message(STATUS "Qt 6 for Windows not found: the window (tolvik.exe) is left out")
        set(TOLVIK_BUILD_GUI OFF)
    endif()
endif()
