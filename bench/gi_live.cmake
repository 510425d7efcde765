tw_bench(NAME gi_live_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gi_live_bench.cpp DEPS game)
