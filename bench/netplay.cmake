tw_bench(NAME netplay_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netplay_bench.cpp
  DEPS game)
