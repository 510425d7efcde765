tw_bench(NAME zone_kinds_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zone_kinds_bench.cpp DEPS drelk testing_drelk)
