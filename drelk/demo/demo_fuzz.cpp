// Any bytes through the demo reader and its field access.
#include <cstddef>
#include <cstdint>
#include <span>

#include "drelk/demo/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto demo = drelk::demo::demo_parse(std::span(data, size));
  if (demo)
    for (const auto& s : demo->snapshots)
      for (const auto& e : s.entities) (void)drelk::demo::demo_entity_origin(e);
  return 0;
}
