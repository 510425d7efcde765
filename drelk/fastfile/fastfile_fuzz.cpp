// Fuzz entry: both fastfile containers on arbitrary bytes, with a small
// inflation cap so a stream that expands without end stays cheap.
#include <cstdint>
#include <span>

#include "drelk/fastfile/fastfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  (void)drelk::drelk_decode_fastfile(in, 8u << 20);
  (void)drelk::tosvik_decode_fastfile(in, 8u << 20);
  (void)drelk::tosvik_describe_fastfile(in);
  // The same bytes behind a valid header reach the inflater.
  std::vector<std::uint8_t> ff = {'Q', 'Z', 'f', 'f', 'u', '1', '0', '0', 5, 0, 0, 0};
  ff.insert(ff.end(), in.begin(), in.end());
  (void)drelk::drelk_decode_fastfile(ff, 8u << 20);
  return 0;
}
