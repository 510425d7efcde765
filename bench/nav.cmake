tw_bench(NAME nav_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nav_bench.cpp
  DEPS game testing_nav)
