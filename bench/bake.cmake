tw_bench(NAME bake_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bake_bench.cpp DEPS game)
