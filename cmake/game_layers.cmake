# The game's layered libraries, from game/layers.txt.
#
# tw_game_layers(TABLE <file>
#                LAYER <name> <deps...> [LAYER <name> <deps...> ...]
#                TEST_DEPS ... EXCLUDE files...)
#   Reads the table (a layer a line: its name, then the top-level folders it
#   groups) and builds one static library game_<layer> a layer from the .cpp
#   files of its folders (files directly in game/ go to the last layer). Each
#   library links the one before it and the dependencies its LAYER entry
#   names, so nothing links a later layer and a layer links only what it
#   uses. A test source goes to the test program of the highest layer among
#   its own and those of the game headers it includes, game_<layer>_test,
#   which links that layer and those below.
#   For each layer, game_<layer>_links is a program that holds every object of
#   that layer and links only the layers before it: a call into a later layer
#   leaves an undefined symbol there, whatever the linker (the final program
#   links all layers, and a linker may resolve such a call in it). The target
#   game_layer_links builds them all; the test game.layer_links runs it.
#   The target `game` stands for the whole game.

function(tw_game_unit_layer rel out)
  get_filename_component(dir "${rel}" DIRECTORY)
  while(NOT dir STREQUAL "")
    if(DEFINED TW_GAME_UNIT_${dir})
      set(${out} ${TW_GAME_UNIT_${dir}} PARENT_SCOPE)
      return()
    endif()
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  set(${out} ${TW_GAME_LAST_LAYER} PARENT_SCOPE)
endfunction()

function(tw_game_layers)
  # LAYER groups: "LAYER name deps..." repeated; the rest as keywords.
  set(rest "")
  set(current "")
  set(layer_names "")
  foreach(arg IN LISTS ARGN)
    if(arg STREQUAL "LAYER")
      set(current "__name__")
    elseif(arg MATCHES "^(TABLE|TEST_DEPS|EXCLUDE)$")
      set(current "")
      list(APPEND rest ${arg})
    elseif(current STREQUAL "__name__")
      set(current ${arg})
      list(APPEND layer_names ${arg})
      set(deps_${arg} "")
    elseif(current)
      list(APPEND deps_${current} ${arg})
    else()
      list(APPEND rest ${arg})
    endif()
  endforeach()
  cmake_parse_arguments(A "" "TABLE" "TEST_DEPS;EXCLUDE" ${rest})

  set(game_dir ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${A_TABLE})
  file(STRINGS ${A_TABLE} lines)
  set(layers "")
  set(index 0)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" parts "${line}")
    list(POP_FRONT parts layer)
    list(APPEND layers ${layer})
    foreach(folder IN LISTS parts)
      if(folder MATCHES "/")
        message(FATAL_ERROR "game/layers.txt lists ${folder}: a layer holds whole top-level folders")
      endif()
      if(DEFINED TW_GAME_UNIT_${folder})
        message(FATAL_ERROR "game/layers.txt lists ${folder} twice")
      endif()
      if(NOT IS_DIRECTORY ${game_dir}/${folder})
        message(FATAL_ERROR "game/layers.txt lists ${folder}, which is not a folder of game/")
      endif()
      set(TW_GAME_UNIT_${folder} ${index})
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  if(NOT layers STREQUAL layer_names)
    message(FATAL_ERROR "tw_game_layers: the LAYER entries (${layer_names}) differ from the layers of game/layers.txt (${layers})")
  endif()
  list(LENGTH layers count)
  math(EXPR TW_GAME_LAST_LAYER "${count} - 1")

  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${game_dir}/*.cpp)
  foreach(i RANGE ${TW_GAME_LAST_LAYER})
    set(lib_${i} "")
    set(test_${i} "")
  endforeach()
  foreach(src IN LISTS all_sources)
    if(src IN_LIST A_EXCLUDE OR src MATCHES "_(fuzz|bench)\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH rel ${game_dir} ${src})
    tw_game_unit_layer(${rel} layer)
    if(src MATCHES "_test\\.cpp$")
      file(STRINGS ${src} includes REGEX "^#include \"game/")
      foreach(inc IN LISTS includes)
        string(REGEX REPLACE "^#include \"game/([^\"]+)\".*" "\\1" header "${inc}")
        tw_game_unit_layer(${header} header_layer)
        if(header_layer GREATER layer)
          set(layer ${header_layer})
        endif()
      endforeach()
      list(APPEND test_${layer} ${src})
    else()
      list(APPEND lib_${layer} ${src})
    endif()
  endforeach()

  set(below "")
  set(link_checks "")
  foreach(i RANGE ${TW_GAME_LAST_LAYER})
    list(GET layers ${i} name)
    set(target game_${name})
    add_library(${target} STATIC ${lib_${i}})
    target_include_directories(${target} PUBLIC ${TW_ROOT})
    target_link_libraries(${target} PUBLIC ${below} ${deps_${name}})
    tw_precompile(${target} ${TW_ROOT}/cmake/game_pch.hpp)
    if(test_${i})
      add_executable(${target}_test ${test_${i}})
      tw_use_mimalloc(${target}_test)
      tw_strip_test_program(${target}_test)
      target_link_libraries(${target}_test PRIVATE ${target} ${A_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      tw_precompile(${target}_test ${TW_ROOT}/cmake/game_test_pch.hpp)
      gtest_discover_tests(${target}_test
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "TW_SOURCE_DIR=${TW_ROOT};TW_BUILD_DIR=${CMAKE_BINARY_DIR}")
    endif()
    # Every object of this layer, linked with only what is below it.
    add_executable(${target}_links EXCLUDE_FROM_ALL ${TW_ROOT}/cmake/layer_links_main.cpp)
    target_link_libraries(${target}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
    list(APPEND link_checks ${target}_links)
    set(below ${target})
  endforeach()
  add_custom_target(game_layer_links DEPENDS ${link_checks})
  add_library(game INTERFACE)
  target_link_libraries(game INTERFACE ${below})
endfunction()
