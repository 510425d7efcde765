// Fuzz entry point: any bytes as a Sorrel zone image. The reader must return
// a zone or an error, never crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tosvik/zone/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto zone = tosvik::tosvik_read_zone(std::span<const std::uint8_t>(data, size));
  (void)zone;
  return 0;
}
