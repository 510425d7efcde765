tw_bench(NAME collision_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/collision_bench.cpp
  DEPS eng_physics PkgConfig::tw_bullet)
