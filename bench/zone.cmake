tw_bench(NAME zone_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zone_bench.cpp DEPS drelk testing_drelk)
