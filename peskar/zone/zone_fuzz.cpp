// Fuzz entry: the Grenmark fastfile container, zone walk and conversion on arbitrary bytes.
#include <cstdint>
#include <span>

#include "peskar/convert/convert.hpp"
#include "peskar/zone/fastfile.hpp"
#include "peskar/zone/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  (void)peskar::peskar_inflate_fastfile(in);
  if (auto zone = peskar::peskar_read_zone(in)) (void)peskar::peskar_convert_zone(*zone);
  return 0;
}
