// Fuzz entry: the Ostvald zone reader and converter on arbitrary bytes, and
// on a valid zone's image with the input written over its asset data.
#include <cstdint>
#include <span>
#include <vector>

#include "testing/ulkor/zone_writer.hpp"
#include "ulkor/convert/convert.hpp"
#include "ulkor/sound/aliases.hpp"
#include "ulkor/zone/reader.hpp"

namespace {
void run(std::span<const std::uint8_t> image) {
  auto zone = ulkor::ulkor_read_zone(image);
  if (!zone) return;
  (void)ulkor::ulkor_convert_zone(*zone);
  (void)ulkor::ulkor_sound_aliases(*zone);
  (void)ulkor::ulkor_sound_driver_globals(*zone);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  run(in);
  testing::ZoneSpec spec;
  for (std::uint32_t type : {23u, 33u, 9u, 6u, 8u, 5u}) spec.entries.push_back({type, testing::kInline});
  auto image = testing::ulkor_zone_image(spec);
  image.insert(image.end(), in.begin(), in.end());
  run(image);
  return 0;
}
