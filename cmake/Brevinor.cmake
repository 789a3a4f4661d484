# brv_test(NAME SOURCES... LIBS ... [DATA_DIR dir])
# One GoogleTest executable per call, its cases discovered and run in parallel by CTest.
function(brv_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    BRV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BRV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    BRV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/BrvResources.cmake)
