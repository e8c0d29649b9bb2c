# Shared build settings for all Ombrix targets.
add_library(ombrix_options INTERFACE)
target_compile_definitions(ombrix_options INTERFACE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
target_compile_options(ombrix_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(OMBRIX_WERROR)
  target_compile_options(ombrix_options INTERFACE -Werror)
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
# tests run (not at build time, so the test environment applies).
function(ombrix_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ombrix_test_main ${ARG_LIBS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "OMBRIX_CORPUS=${PROJECT_SOURCE_DIR}/../shared/corpus")
endfunction()
