tw_bench(NAME render_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/render_bench.cpp
  DEPS eng eng_render nimbra glm::glm)
