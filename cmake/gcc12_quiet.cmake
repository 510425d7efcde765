# GCC 12 (the compiler here) reports out-of-bounds copies, overflowing writes,
# unset values and mismatched frees inside its own library headers for code
# that is right: after inlining deeply it loses track of which member of an
# optional or variant holds a value, or of a string's or vector's size, and
# analyses a branch that cannot run. Each file below produces such a report;
# only that file's object is compiled without the one warning it trips, and
# only with GCC 12 or older. A new report elsewhere still shows.
# `warning` "bounds" stands for the three names GCC gives the one report of a
# copy past an object's end: silenced alone, it comes back under another.
function(tw_gcc12_quiet target warning)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13 AND TARGET ${target})
    if(warning STREQUAL "bounds")
      set(options -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    else()
      set(options -Wno-${warning})
    endif()
    list(TRANSFORM ARGN PREPEND ${TW_ROOT}/)
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${options})
  endif()
endfunction()

# Moves and copies of an optional or a variant whose alternative holds a
# string, vector, shared pointer or entity: the library reads the payload
# only when it is engaged, which the compiler does not follow.
tw_gcc12_quiet(eng_window_test maybe-uninitialized engine/window/sdl_events_test.cpp)
tw_gcc12_quiet(eng_render_test maybe-uninitialized engine/render/render_plugin_test.cpp)
tw_gcc12_quiet(game_match maybe-uninitialized
  game/killstreaks/input.cpp game/netplay/session.cpp game/online/netplay_link.cpp)
tw_gcc12_quiet(game_match_test maybe-uninitialized game/online/netplay_link_test.cpp)
tw_gcc12_quiet(game_pawn maybe-uninitialized game/ssr/plugin.cpp)
tw_gcc12_quiet(game_ui maybe-uninitialized game/ui/frontend/camo_editor.cpp game/ui/script.cpp)
tw_gcc12_quiet(game_ui_test maybe-uninitialized game/ui/frontend/lobby_page_test.cpp game/ui/hud/killcam_overlay_test.cpp)
tw_gcc12_quiet(sample_install maybe-uninitialized
  tools/sample_install/guns.cpp tools/sample_install/hardpoints.cpp tools/sample_install/sniper.cpp)

# Strings joined with + and vectors of bytes grown by insert after an
# initializer list: the compiler takes the short-string buffer or the first
# allocation for the whole object and reports the copy past it.
tw_gcc12_quiet(multiplayer_test bounds multiplayer/protocol/control_test.cpp multiplayer/protocol/wire_test.cpp)
tw_gcc12_quiet(testing_drelk bounds testing/drelk/zone/zone_writer.cpp)
tw_gcc12_quiet(testing_audio bounds testing/audio/writers.cpp)
tw_gcc12_quiet(game_content_test bounds game/common_zone/common_zone_test.cpp)
tw_gcc12_quiet(game_feel bounds game/hq/base/runs.cpp)
tw_gcc12_quiet(game_match bounds game/campaign/blur.cpp)
tw_gcc12_quiet(game_match_test bounds game/netplay/message_test.cpp)
tw_gcc12_quiet(game_pawn_test bounds game/loadout/loadout_test.cpp)
tw_gcc12_quiet(game_scene bounds game/ocean/ocean_shaders.cpp)
tw_gcc12_quiet(game_ui bounds game/ui/frontend/lists.cpp)
tw_gcc12_quiet(game_ui_test bounds game/ui/combat_record/commands_test.cpp)
tw_gcc12_quiet(game_world_test bounds game/layout/sync_test.cpp)
tw_gcc12_quiet(game_tools_test bounds game/gallery/discovery_test.cpp)

# The networking library's coroutine frames come from its own operator new
# (aligned_alloc underneath) and go back through its own operator delete; the
# compiler sees the inner aligned_alloc paired with the class's delete.
tw_gcc12_quiet(game_match mismatched-new-delete game/online/session_task.cpp)
