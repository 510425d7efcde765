# Project build helpers.
#
# tw_library(NAME <target> [DIR <folder>] [DEPS ...] [TEST_DEPS ...] [EXCLUDE files...])
#   A static library from every .cpp under DIR (default: the current folder)
#   except *_test.cpp, *_fuzz.cpp, *_bench.cpp and the EXCLUDE files. Includes are written from
#   the repository root. When the folder holds *_test.cpp files, a test
#   executable <target>_test is built from them and registered with CTest.
#
# tw_executable(NAME <target> SOURCES ... [DEPS ...])
#   A program in build/bin, with mimalloc as its allocator.
#
# tw_fuzz(NAME <target> SOURCES ... [DEPS ...])
#   A fuzz entry point (LLVMFuzzerTestOneInput). With clang it becomes a
#   libFuzzer binary; otherwise it is linked to a small driver that replays
#   the files named on its command line, or runs a fixed number of seeded
#   random inputs, so every entry point builds and runs in every build.
#
# tw_bench(NAME <target> SOURCES ... [DEPS ...])
#   A Google Benchmark program in build/bin; not part of the test suite.
#
# tw_unit_test_program(<target>)
#   Marks a test program as one of the unit tests: its tests carry the label
#   "unit" and the target `unit_tests` builds it. The sanitizer run
#   (scripts/sanitize.sh --unit) builds that target alone and runs the tests
#   so labelled: the libraries' test programs and the fuzz entry points' short
#   runs, without the program, its run tests or the benchmarks.

set(TW_ROOT ${CMAKE_SOURCE_DIR})

add_custom_target(unit_tests)
function(tw_unit_test_program target)
  add_dependencies(unit_tests ${target})
endfunction()

# A coverage-guided fuzz build (scripts/fuzz.sh): every library is compiled
# with libFuzzer's coverage hooks, AddressSanitizer and UBSan, so a fault is
# caught and steered towards wherever it is, not only in the entry point's
# own file. Entry points then link libFuzzer itself (tw_fuzz).
option(TW_FUZZ "Instrument the whole tree for libFuzzer with ASan and UBSan (clang only)" OFF)
if(TW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TW_FUZZ needs clang (scripts/fuzz.sh configures it)")
  endif()
  set(TW_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# A sanitizer build (scripts/sanitize.sh) keeps the sanitizer's own allocator:
# mimalloc's malloc override would hide every heap report from it.
option(TW_SANITIZE "Build for AddressSanitizer/UBSan: no mimalloc override" OFF)
if(TW_SANITIZE)
  add_compile_definitions(TW_SANITIZE=1)
endif()

function(tw_use_mimalloc target)
  if(TW_SANITIZE)
    # The Vulkan loader unloads the software driver at instance teardown; the
    # blocks its globals still point to then look leaked and cannot even be
    # named. Linking it keeps it mapped for the whole run.
    find_library(TW_SANITIZE_VULKAN_ICD vulkan_lvp)
    if(TW_SANITIZE_VULKAN_ICD)
      target_link_libraries(${target} PRIVATE ${TW_SANITIZE_VULKAN_ICD})
      target_link_options(${target} PRIVATE -Wl,--no-as-needed)
    endif()
    return()
  endif()
  # Linking the shared mimalloc overrides malloc/free and new/delete for the
  # whole process by symbol interposition; listed first so it wins.
  target_link_libraries(${target} PRIVATE mimalloc)
  target_link_options(${target} PRIVATE -Wl,--no-as-needed)
endfunction()

# Test, benchmark and fuzz-replay programs link without debug information
# unless TW_TEST_DEBUG_INFO is on: each carries the whole tree, so its debug
# information is over nine tenths of it and a build tree's programs would
# take gigabytes. A failing test still names its file and line; sanitizer
# builds keep it for their reports.
option(TW_TEST_DEBUG_INFO "Keep debug information in test, benchmark and fuzz programs" OFF)
function(tw_strip_test_program target)
  if(NOT TW_TEST_DEBUG_INFO AND NOT TW_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--strip-debug)
    # Their own sources need none either: it would be stripped at the link.
    target_compile_options(${target} PRIVATE -g0)
  endif()
endfunction()

# Precompiled headers for the game's libraries and test programs
# (cmake/game_pch.hpp); TW_PCH=OFF compiles every source on its own.
option(TW_PCH "Precompile the headers nearly every game source includes" ON)
function(tw_precompile target header)
  if(TW_PCH)
    target_precompile_headers(${target} PRIVATE ${header})
  endif()
endfunction()

function(tw_library)
  cmake_parse_arguments(A "" "NAME;DIR" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  set(lib_sources "")
  set(test_sources "")
  foreach(src IN LISTS all_sources)
    if(src IN_LIST A_EXCLUDE)
    elseif(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(src MATCHES "_(fuzz|bench)\\.cpp$")
    else()
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  if(lib_sources)
    add_library(${A_NAME} STATIC ${lib_sources})
    target_include_directories(${A_NAME} PUBLIC ${TW_ROOT})
    target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${TW_ROOT})
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
  endif()
  if(test_sources)
    add_executable(${A_NAME}_test ${test_sources})
    tw_use_mimalloc(${A_NAME}_test)
    tw_strip_test_program(${A_NAME}_test)
    target_link_libraries(${A_NAME}_test PRIVATE ${A_NAME} ${A_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    tw_unit_test_program(${A_NAME}_test)
    gtest_discover_tests(${A_NAME}_test
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 120
      PROPERTIES LABELS unit ENVIRONMENT "TW_SOURCE_DIR=${TW_ROOT};TW_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endif()
endfunction()

function(tw_executable)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  tw_use_mimalloc(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
endfunction()

function(tw_fuzz)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address)
    set_property(GLOBAL APPEND PROPERTY TW_FUZZ_TARGETS ${A_NAME})
    if(NOT "game" IN_LIST A_DEPS)
      set_property(GLOBAL APPEND PROPERTY TW_FUZZ_TARGETS_OUTSIDE_GAME ${A_NAME})
    endif()
  else()
    tw_use_mimalloc(${A_NAME})
    tw_strip_test_program(${A_NAME})
    target_link_libraries(${A_NAME} PRIVATE tw_fuzz_driver)
  endif()
  # A short seeded run in the test suite keeps every entry point honest.
  add_test(NAME ${A_NAME}.smoke COMMAND ${A_NAME} -runs=2000 -seed=1)
  set_tests_properties(${A_NAME}.smoke PROPERTIES LABELS unit)
  tw_unit_test_program(${A_NAME})
endfunction()

# The clang build lists its libFuzzer entry points in fuzz_targets.txt and
# builds them all with the `fuzz_targets` target; scripts/fuzz.sh reads both.
# Those that do not link the game are also fuzz_targets_outside_game, which
# the test suite builds with clang (scripts/fuzz-clang-check.sh).
function(tw_write_fuzz_targets)
  foreach(kind "" _outside_game)
    string(TOUPPER "${kind}" suffix)
    get_property(targets GLOBAL PROPERTY TW_FUZZ_TARGETS${suffix})
    list(SORT targets)
    list(JOIN targets "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets${kind}.txt "${text}\n")
    add_custom_target(fuzz_targets${kind})
    if(targets)
      add_dependencies(fuzz_targets${kind} ${targets})
    endif()
  endforeach()
endfunction()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The g++ build's suite builds the entry points and their libraries with
  # clang too, in a tree of its own, so that a change clang refuses fails
  # the suite and not only the next fuzzing run; it compiles the game's
  # libraries there as well, with clang's dangling-view warnings as errors.
  # The first run on a machine compiles all of it (the compiler cache serves
  # the later ones).
  add_test(NAME fuzz.clang_build
    COMMAND bash ${TW_ROOT}/scripts/fuzz-clang-check.sh ${CMAKE_BINARY_DIR}/clang-check)
  set_tests_properties(fuzz.clang_build PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 7200 PROCESSORS 4)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tw_write_fuzz_targets)
endif()

function(tw_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  tw_use_mimalloc(${A_NAME})
  tw_strip_test_program(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

include(GoogleTest)
