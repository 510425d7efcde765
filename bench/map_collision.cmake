tw_bench(NAME map_collision_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_collision_bench.cpp
  DEPS game sample_install)
