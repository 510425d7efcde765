tw_bench(NAME lsc_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/lsc_bench.cpp DEPS lsc PkgConfig::tw_lua)
