tw_bench(NAME image_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_bench.cpp DEPS drelk testing_drelk)
