tw_bench(NAME cloud_noise_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_noise_bench.cpp DEPS nimbra)
