// Any bytes through the qzi parser and each level's RGBA conversion.
#include <cstddef>
#include <cstdint>
#include <span>

#include "drelk/qzi/qzi.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto img = drelk::parse_qzi(std::span(data, size));
  if (img)
    for (std::size_t i = 0; i <= img->levels.size(); ++i) (void)drelk::qzi_level_to_rgba(*img, i);
  return 0;
}
