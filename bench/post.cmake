tw_bench(NAME post_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/post_bench.cpp
  DEPS eng eng_render glm::glm)
