// Fuzz entry: the Grenmark fastfile container and zone walk on arbitrary bytes.
#include <cstdint>
#include <span>

#include "peskar/zone/fastfile.hpp"
#include "peskar/zone/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  (void)peskar::peskar_inflate_fastfile(in);
  (void)peskar::peskar_read_zone(in);
  return 0;
}
