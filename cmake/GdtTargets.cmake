find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_library(gdt_options INTERFACE)
target_compile_options(gdt_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(GDT_WERROR)
  target_compile_options(gdt_options INTERFACE -Werror)
endif()
if(GDT_FUZZ)
  # Coverage for the fuzzer in every library; any sanitizer report ends the run as a finding.
  # The packaged RapidJSON header computes out-of-range pointers by design: the ignore list
  # turns that one check off for that header only. clang also warns about that header's
  # comparison operators under C++20.
  set(gdt_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
      -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/tests/fuzz/ignorelist.txt -Wno-ambiguous-reversed-operator)
  target_compile_options(gdt_options INTERFACE ${gdt_fuzz_flags})
  target_link_options(gdt_options INTERFACE -fsanitize=address,undefined)
elseif(GDT_SANITIZE)
  target_compile_options(gdt_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(gdt_options INTERFACE -fsanitize=address,undefined)
endif()

# gdt_library(NAME [SOURCES dir-or-glob...] DEPS targets...)
# A static library from the .cpp files of one folder (recursively, unless SOURCES says otherwise).
function(gdt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    set(patterns ${ARG_SOURCES})
  else()
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  add_library(${name} STATIC ${sources})
  # Every project library, for targets that link them all (the fuzz targets).
  set_property(GLOBAL APPEND PROPERTY GDT_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC gdt_options ${ARG_DEPS})
endfunction()

# Sets the headless drivers and the tree locations for every test executable. Only this one
# object carries the absolute paths, so a fresh clone elsewhere still hits the compiler cache
# for everything else.
function(gdt_test_environment)
  add_library(gdt_test_environment OBJECT ${PROJECT_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  target_compile_definitions(gdt_test_environment PRIVATE GDT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" GDT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(gdt_test_environment PRIVATE gdt_options GTest::gtest)
endfunction()

# gdt_test(NAME SOURCES globs... DEPS targets... [LABELS labels...] [GL])
# One test executable; every GoogleTest case becomes a CTest test.
# GL marks tests that open an OpenGL context: Mesa leaks at exit, so leak detection is off for them.
function(gdt_test name)
  cmake_parse_arguments(ARG "GL" "" "SOURCES;DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_SOURCES})
  if(NOT sources)
    return()
  endif()
  list(APPEND sources $<TARGET_OBJECTS:gdt_test_environment>)
  if(ARG_GL)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/NoLeakCheck.cpp)
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE gdt_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # The environment comes from tests/support/TestEnvironment.cpp: a list here would be split
  # into separate properties by gtest_discover_tests.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()
