# Shared build settings for all Ombrix targets.
add_library(ombrix_options INTERFACE)
target_compile_definitions(ombrix_options INTERFACE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
target_compile_options(ombrix_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(OMBRIX_WERROR)
  target_compile_options(ombrix_options INTERFACE -Werror)
endif()
# Sanitizer builds optimise lightly (-O1: fast enough to run the whole suite, clear stacks) and keep
# only line tables (-g1: stack traces with lines, much less to compile and link than full -g).
if(OMBRIX_SANITIZE STREQUAL "address")
  set(ombrix_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(OMBRIX_SANITIZE STREQUAL "thread")
  set(ombrix_sanitize_flags -fsanitize=thread)
elseif(OMBRIX_SANITIZE)
  message(FATAL_ERROR "OMBRIX_SANITIZE must be address or thread, not '${OMBRIX_SANITIZE}'")
endif()
if(ombrix_sanitize_flags)
  target_compile_options(ombrix_options INTERFACE ${ombrix_sanitize_flags} -O1 -g1)
  target_link_options(ombrix_options INTERFACE ${ombrix_sanitize_flags})
endif()
target_include_directories(ombrix_options INTERFACE ${PROJECT_SOURCE_DIR})

# ombrix_library(NAME <target> [QT] LIBS <libs...>)
# Builds a static library from every source file of the calling folder (not its tests).
function(ombrix_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|qrc)$")
  if(srcs)
    file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_link_libraries(${name} PUBLIC ombrix_options ${ARG_LIBS})
  else()
    # A folder whose sources have not come yet still gives a target to link against.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ombrix_options ${ARG_LIBS})
  endif()
endfunction()

# ombrix_test(NAME <target> LIBS <libs...>)
# One GoogleTest executable from every .cpp of the calling folder, discovered by CTest when the
# tests run (not at build time, so the test environment applies). The tests read their files from
# tests/data; OMBRIX_CORPUS, when the caller sets it, passes through to them unchanged.
function(ombrix_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ombrix_test_main ${ARG_LIBS})
  # Each test is labelled with its executable, so a run can pick executables (ctest -L test_thumbs).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${name})
endfunction()
