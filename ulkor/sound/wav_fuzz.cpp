// Fuzz entry: Ostvald sound decoding on arbitrary bytes, and the same bytes
// as the data of an MS-ADPCM file and behind an unsigned fastfile header.
#include <cstdint>
#include <span>
#include <vector>

#include "ulkor/sound/wav.hpp"
#include "ulkor/zone/fastfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  (void)ulkor::ulkor_decode_wav(in);
  (void)ulkor::ulkor_parse_fastfile(in);
  std::vector<std::uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 22, 0, 0, 0,
                                 2, 0, 2, 0, 0x22, 0x56, 0, 0, 0, 0, 0, 0, 64, 0, 4, 0, 0, 0, 100, 0, 0, 0,
                                 'd', 'a', 't', 'a'};
  const auto n = static_cast<std::uint32_t>(size);
  for (int i = 0; i < 4; ++i) f.push_back(std::uint8_t(n >> (8 * i)));
  f.insert(f.end(), in.begin(), in.end());
  (void)ulkor::ulkor_decode_wav(f);
  return 0;
}
