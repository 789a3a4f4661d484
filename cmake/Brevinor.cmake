# brv_test(NAME SOURCES... LIBS ... [XDISPLAY])
# One GoogleTest executable per call, its cases discovered and run in parallel by CTest.
# With XDISPLAY every case runs on a display of its own (scripts/xrun: Xvfb with a window
# manager), for tests that drive windows with real input through the X server; such a test
# links brv_xdriver.
# Besides one case a process, InOneProcess.NAME runs all the cases of the executable in one
# process three times over, each time in another shuffled order (the seeds are printed), as
# nothing but each case's own fixture may set up what a case needs.
function(brv_test name)
  cmake_parse_arguments(T "XDISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY BRV_TEST_TARGETS ${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    BRV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BRV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    BRV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Under the sanitizers the tests' own code is compiled unoptimised: half the build's time
  # goes to it, and the code it tests keeps its optimisation.
  if(BRV_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(T_XDISPLAY)
    target_link_libraries(${name} PRIVATE brv_xdriver)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/xrun)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS xdisplay TIMEOUT 300)  # a box nobody answers fails in minutes, not ten
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_XDISPLAY)
    set_property(GLOBAL APPEND PROPERTY BRV_HEADLESS_TEST_TARGETS ${name})
  endif()
  add_test(NAME InOneProcess.${name} COMMAND ${name} --gtest_shuffle --gtest_repeat=3)
  # The longest runs start first.
  set_tests_properties(InOneProcess.${name} PROPERTIES COST 1000 TIMEOUT 1200)
  if(T_XDISPLAY)
    set_tests_properties(InOneProcess.${name} PROPERTIES LABELS "xdisplay;inoneprocess")
  else()
    set_tests_properties(InOneProcess.${name} PROPERTIES LABELS inoneprocess ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# brv_xtest(NAME SOURCES... LIBS ...): brv_test with XDISPLAY.
function(brv_xtest name)
  brv_test(${name} XDISPLAY ${ARGN})
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/BrvResources.cmake)

# brv_suite_target(NAME): a target of everything the suite itself is made of, below this
# directory: every target but the tests, the modules and helpers built only for them (made from
# a tests/ or testing/ folder), the benchmarks and the fuzz targets. ./run builds it.
function(brv_collect_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subs})
    if(NOT sub MATCHES "/(bench|fuzz)$")
      brv_collect_targets(${sub} more)
      list(APPEND found ${more})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(brv_suite_target name)
  brv_collect_targets(${CMAKE_CURRENT_SOURCE_DIR} all)
  get_property(tests GLOBAL PROPERTY BRV_TEST_TARGETS)
  set(parts)
  foreach(t ${all})
    get_target_property(type ${t} TYPE)
    get_target_property(sources ${t} SOURCES)
    # Folders are matched below the source tree, whatever the folders above it are called.
    string(REPLACE "${CMAKE_SOURCE_DIR}/" "" sources "${sources}")
    if(type STREQUAL "INTERFACE_LIBRARY" OR t IN_LIST tests OR "${sources}" MATCHES "(^|;|/)(tests|testing)/")
      continue()
    endif()
    list(APPEND parts ${t})
  endforeach()
  add_custom_target(${name})
  add_dependencies(${name} ${parts})
endfunction()

# brv_warnings_as_errors(DIR): every target built from the tree's own sources below DIR treats
# compiler warnings as errors; sources generated at build time keep theirs as warnings.
function(brv_warnings_as_errors dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
    get_target_property(sources ${t} SOURCES)
    foreach(src ${sources})
      if(src MATCHES "^\\$<")
        continue()
      endif()
      get_source_file_property(generated ${src} TARGET_DIRECTORY ${t} GENERATED)
      if(generated)
        set_property(SOURCE ${src} TARGET_DIRECTORY ${t} APPEND PROPERTY COMPILE_OPTIONS -Wno-error)
      endif()
    endforeach()
  endforeach()
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subs})
    brv_warnings_as_errors(${sub})
  endforeach()
endfunction()
