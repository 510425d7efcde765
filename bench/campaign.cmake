tw_bench(NAME campaign_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/campaign_bench.cpp
  DEPS game)
