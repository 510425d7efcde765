tw_bench(NAME movement_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/movement_bench.cpp
  DEPS game)
