# Source places in messages (assertions, system names and places, panics,
# log lines) read relative to the checkout, whatever folder it was cloned to
# and whatever folder it is built in. The compiler sees a source by its full
# path or, where the compiler cache rewrites paths under its base folder
# (cmake/ccache.cmake), by its path from the build folder, which the cache
# works out from the folders' real paths; each form of the checkout's root
# is mapped away. Sources generated into the build folder read relative to
# it (the map given last wins where two match).
file(REAL_PATH ${CMAKE_SOURCE_DIR} tw_real_source)
file(REAL_PATH ${CMAKE_BINARY_DIR} tw_real_build)
file(RELATIVE_PATH tw_source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
file(RELATIVE_PATH tw_real_source_from_build ${tw_real_build} ${tw_real_source})
set(tw_place_maps)
foreach(tw_prefix IN ITEMS ${CMAKE_SOURCE_DIR} ${tw_real_source} ${tw_source_from_build} ${tw_real_source_from_build})
  string(REGEX REPLACE "/+$" "" tw_prefix "${tw_prefix}")
  if(tw_prefix)
    list(APPEND tw_place_maps ${tw_prefix}/)
  endif()
endforeach()
list(REMOVE_DUPLICATES tw_place_maps)
foreach(tw_prefix IN LISTS tw_place_maps)
  add_compile_options(-fmacro-prefix-map=${tw_prefix}=)
endforeach()
if(NOT tw_real_build STREQUAL tw_real_source)
  add_compile_options(-fmacro-prefix-map=${CMAKE_BINARY_DIR}/=)
endif()
