tw_bench(NAME reel_bench SOURCES reel_bench.cpp DEPS reel testing_reel)
