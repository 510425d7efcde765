tw_bench(NAME ragdoll_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ragdoll_bench.cpp DEPS game)
