# quillox_add_test_suites(<target> [ISOLATED_SUITES ...] [PROPERTIES ...]) registers one CTest test per
# GoogleTest suite of <target>, named <target>.<suite> and running every case of the suite in one
# process: the program starts Qt once a suite instead of once a case. The cases of an isolated suite
# (those that start the whole app, which happens once a process) get a process each, named
# <target>.<suite>.<case>. The suites are listed when CTest runs, as the X11 programs can only start
# under the X server that the test script provides.
function(quillox_add_test_suites target)
  cmake_parse_arguments(ARG "" "" "ISOLATED_SUITES;PROPERTIES" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  # CTest reads the file with no policies set; it gets those of the project.
  file(GENERATE OUTPUT ${include_file} CONTENT "
cmake_policy(VERSION ${CMAKE_MINIMUM_REQUIRED_VERSION})
if(EXISTS [==[$<TARGET_FILE:${target}>]==])
  if(NOT EXISTS [==[${tests_file}]==] OR [==[$<TARGET_FILE:${target}>]==] IS_NEWER_THAN [==[${tests_file}]==]
     OR [==[${include_file}]==] IS_NEWER_THAN [==[${tests_file}]==])
    include([==[${PROJECT_SOURCE_DIR}/cmake/discover_test_suites.cmake]==])
    quillox_discover_test_suites(
      TARGET [==[${target}]==]
      PROGRAM [==[$<TARGET_FILE:${target}>]==]
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
      TESTS_FILE [==[${tests_file}]==]
      ISOLATED_SUITES ${ARG_ISOLATED_SUITES}
      PROPERTIES ${ARG_PROPERTIES})
  endif()
  include([==[${tests_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
