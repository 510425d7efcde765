tw_bench(NAME transform_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_bench.cpp DEPS eng)
