tw_bench(NAME world_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_bench.cpp DEPS game sample_install)
