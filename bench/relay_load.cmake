tw_bench(NAME relay_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/relay_load_bench.cpp DEPS multiplayer)
