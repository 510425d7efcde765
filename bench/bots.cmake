tw_bench(NAME bots_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bots_bench.cpp
  DEPS game sample_install)
