# Run by CTest: lists the suites of a GoogleTest program and writes one add_test per suite, or per
# case for the suites in ISOLATED_SUITES.

function(quillox_discover_test_suites)
  cmake_parse_arguments(ARG "" "TARGET;PROGRAM;WORKING_DIRECTORY;TESTS_FILE" "ISOLATED_SUITES;PROPERTIES"
    ${ARGN})
  execute_process(
    COMMAND ${ARG_PROGRAM} --gtest_list_tests
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARG_PROGRAM} --gtest_list_tests failed (${result}):\n${listing}${errors}")
  endif()

  set(properties)
  foreach(property IN LISTS ARG_PROPERTIES)
    string(APPEND properties " [==[${property}]==]")
  endforeach()
  set(script "")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # A suite line is the suite's name and a dot, with a "# TypeParam = ..." note for typed suites;
    # its cases follow, indented, with a "# GetParam() = ..." note for parameterised ones.
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(suite ${CMAKE_MATCH_1})
      if(suite IN_LIST ARG_ISOLATED_SUITES)
        continue()
      endif()
      set(name "${ARG_TARGET}.${suite}")
      set(filter "${suite}.*")
    elseif(line MATCHES "^  ([^ ]+)" AND suite IN_LIST ARG_ISOLATED_SUITES)
      set(name "${ARG_TARGET}.${suite}.${CMAKE_MATCH_1}")
      set(filter "${suite}.${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    string(APPEND script
      "add_test([==[${name}]==] [==[${ARG_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]"
      "${properties})\n")
  endforeach()
  if(script STREQUAL "")
    message(FATAL_ERROR "${ARG_PROGRAM} lists no test suite")
  endif()
  file(WRITE ${ARG_TESTS_FILE} "${script}")
endfunction()
