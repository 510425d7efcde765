// Fuzz entry: the zone reader on arbitrary images, and on arbitrary streams
// behind a header whose counts are small, so the walks themselves are reached.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "drelk/zone/zone.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)drelk::drelk_read_zone(std::span<const std::uint8_t>(data, size));
  if (size < 4) return 0;
  std::vector<std::uint8_t> image(60, 0);
  std::uint32_t words[4] = {data[0] % 4u, (data[1] & 1) ? 0xFFFFFFFFu : 0u, data[2] % 8u, 0xFFFFFFFFu};
  std::memcpy(image.data() + 44, words, sizeof words);
  image.insert(image.end(), data + 3, data + size);
  (void)drelk::drelk_read_zone(image);
  return 0;
}
