tw_bench(NAME ecs_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ecs_bench.cpp DEPS eng)
