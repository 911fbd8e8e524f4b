# The run rig, the independent HEX reader and the fault matrix, shared by
# tests/reliability, bench/reliability and fuzz/ (whichever is built first
# defines it).
include_guard(GLOBAL)
add_library(tolvik_reliability_rig STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ExpectedRun.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FaultMatrix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunRig.cpp
)
target_include_directories(tolvik_reliability_rig PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tolvik_reliability_rig PUBLIC tolvik_job tolvik_hex tolvik_sim)
