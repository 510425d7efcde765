// Font parsing, instancing, shaping and rasterising over damaged fonts: the
// input is a list of (offset, byte) changes applied to the bundled font, or a
// whole font file when it is long enough to be one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/text/font.hpp"
#include "engine/text/layout.hpp"

namespace {

const std::vector<std::uint8_t>& bundled() {
  static const std::vector<std::uint8_t> bytes = [] {
    auto f = eng::text::load_default_font();
    std::vector<std::uint8_t> out;
    if (f) out.assign(f->data_bytes().begin(), f->data_bytes().end());
    return out;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> font;
  if (size >= 1024) {
    font.assign(data, data + size);
  } else {
    font = bundled();
    if (font.empty()) return 0;
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
      const std::size_t at = (std::size_t(data[i]) << 16 | std::size_t(data[i + 1]) << 8 | data[i + 2]) % font.size();
      font[at] = data[i + 3];
    }
  }
  auto f = eng::text::Font::from_bytes(std::move(font));
  if (!f) return 0;
  const eng::text::Variation v[] = {{eng::text::kWeightAxis, size > 0 ? float(data[0]) * 4 : 400.0f}};
  auto face = eng::text::SizedFace::create(*f, v, 14);
  if (!face) return 0;
  (void)eng::text::wrap_text(**face, "Ag fi \xe2\x80\x94 wrapped text", 40);
  for (char32_t c : {U'A', U'g', U'@', U'\u2014'}) (void)(*face)->rasterize((*face)->glyph_index(c));
  return 0;
}
