tw_bench(NAME match_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/match_bench.cpp
  DEPS game sample_install)
