tw_bench(NAME combat_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/combat_bench.cpp
  DEPS game)
