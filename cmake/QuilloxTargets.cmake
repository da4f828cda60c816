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
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    # A section a function, so the linker can lay out the start's code together (quillox_order_start_code).
    target_compile_options(${target} PRIVATE -ffunction-sections)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC 12's flow warnings misread code inlined from std::string and Qt's containers at -O3 (an
      # optional QString moved into a list reads as uninitialised); they stay warnings there.
      target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized -Wno-error=restrict)
    endif()
  endif()
endfunction()

# In the optimised build, lays the functions a start runs (cmake/start_code_order.ld, written by
# scripts/order-start-code) side by side at the front of `target`'s code: the kernel maps code in blocks
# around each page touched, so start code spread over the whole library keeps most of it resident.
function(quillox_order_start_code target)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    set(order ${PROJECT_SOURCE_DIR}/cmake/start_code_order.ld)
    target_link_options(${target} PRIVATE "LINKER:-T,${order}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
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
