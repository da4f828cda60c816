# Settings every target of ours shares: warnings as errors, no Qt keywords, hidden symbols,
# source paths relative to src/ (log lines name the calling file by that path) and a
# precompiled header of the Qt classes nearly every file uses.
function(quillox_configure_target target)
  set(options NO_PCH)
  set(one_value PATH_ROOT)
  cmake_parse_arguments(ARG "${options}" "${one_value}" "" ${ARGN})
  if(NOT ARG_PATH_ROOT)
    set(ARG_PATH_ROOT ${PROJECT_SOURCE_DIR}/src)
  endif()
  set_target_properties(${target} PROPERTIES
    AUTOMOC ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror "-fmacro-prefix-map=${ARG_PATH_ROOT}/=")
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_FOREACH QT_NO_URL_CAST_FROM_STRING)
  if(NOT ARG_NO_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/quillox_pch.h)
  endif()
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
