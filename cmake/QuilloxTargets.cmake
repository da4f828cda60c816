# Settings every target of ours shares: warnings as errors, no Qt keywords, hidden symbols and
# source paths relative to src/ (log lines name the calling file by that path).
function(quillox_configure_target target)
  cmake_parse_arguments(ARG "" "PATH_ROOT" "" ${ARGN})
  if(NOT ARG_PATH_ROOT)
    set(ARG_PATH_ROOT ${PROJECT_SOURCE_DIR}/src)
  endif()
  set_target_properties(${target} PROPERTIES
    AUTOMOC ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  # A source reaches the compiler by its absolute path, or relative to the build folder when ccache
  # rewrote it; both map to the path inside the root.
  file(RELATIVE_PATH relative_root ${CMAKE_BINARY_DIR} ${ARG_PATH_ROOT})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    "-fmacro-prefix-map=${ARG_PATH_ROOT}/=" "-fmacro-prefix-map=${relative_root}/=")
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A unity file includes our sources, so every coroutine frame holding a file-local type looks
    # like a header's type with internal linkage to GCC.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_FOREACH QT_NO_URL_CAST_FROM_STRING)
endfunction()

# quillox_add_library(<name> [STATIC|SHARED] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# adds Quillox::<name> as an alias, so links read as layer names.
function(quillox_add_library name)
  set(options STATIC SHARED)
  set(multi_value SOURCES DEPS PRIVATE_DEPS)
  cmake_parse_arguments(ARG "${options}" "" "${multi_value}" ${ARGN})
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  add_library(Quillox::${name} ALIAS ${name})
  quillox_configure_target(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()
