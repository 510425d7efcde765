#include "game/ui/frontend/font.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unordered_map>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"

namespace ui::frontend {
namespace {

struct WeightAxes {
  float wght, wdth;
  char letter;
};
// Indexed by the FontWeight value, so the rows must stay in the enum's order. The letter goes into
// the atlas name and has to differ between weights.
constexpr std::array<WeightAxes, 3> kWeights = {{{400, 100, 'r'}, {600, 100, 's'}, {700, 75, 'd'}}};

// 95 printable ASCII characters and 7 others make 102. The array size must follow any change to
// the lists: too small fails to compile, too large leaves zero characters at the end.
constexpr std::array<char32_t, 102> kCharacters = [] {
  std::array<char32_t, 102> out{};
  std::size_t n = 0;
  for (char32_t c = 0x20; c <= 0x7E; ++c) out[n++] = c;
  for (char32_t c : {U'\u00B7', U'\u2013', U'\u2014', U'\u2019', U'\u2022', U'\u00D7', U'\u00B0'}) out[n++] = c;
  return out;
}();

constexpr std::size_t kBuildsPerFrame = 6;

// Glyph fields are one byte wide; clamping first matters because converting an out-of-range
// floating value to an integer is undefined.
std::uint8_t clamp_u8(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }
std::int8_t clamp_i8(double v) { return static_cast<std::int8_t>(std::clamp(v, -128.0, 127.0)); }

}  // namespace

const char* font_weight_name(FontWeight w) {
  switch (w) {
    case FontWeight::Regular: return "Regular";
    case FontWeight::Semi: return "Semi";
    default: return "Display";
  }
}

FontWeight font_weight_of(std::uint8_t value) { return static_cast<FontWeight>(std::min<std::uint8_t>(value, 2)); }

std::optional<FontAtlasRef> font_state_lookup(FontState& state, FontWeight weight, float size) {
  if (state.failed) return std::nullopt;
  // NaN would pass through std::clamp unchanged and make the integer cast undefined, so it is
  // given the smallest size.
  const float rounded = std::isnan(size) ? 8.0f : std::round(size);
  const auto key_size = static_cast<std::uint16_t>(std::clamp(rounded, 8.0f, 200.0f));
  const FontKey key{static_cast<std::uint8_t>(weight), key_size};
  auto scaled = [&](FontAtlasRef ref) {
    // Uses the unrounded size, so 20.3 on a 20-pixel atlas draws at 1.015. Only the copy is
    // changed; the stored entry keeps its own scale.
    ref.draw_scale = size / static_cast<float>(ref.pixel_size);
    return ref;
  };
  if (auto it = state.ready.find(key); it != state.ready.end()) return scaled(it->second);
  if (std::find(state.queue.begin(), state.queue.end(), key) == state.queue.end()) state.queue.push_back(key);
  const FontAtlasRef* best = nullptr;
  int best_distance = 0;
  // The map runs from small to large sizes within a weight, and the strict comparison keeps the
  // first of two equals: for 20 with 10 and 30 ready, 10 wins.
  for (const auto& [k, ref] : state.ready) {
    if (k.first != key.first) continue;
    const int d = std::abs(static_cast<int>(k.second) - static_cast<int>(key_size));
    if (!best || d < best_distance) {
      best = &ref;
      best_distance = d;
    }
  }
  // With no atlas of this weight, the lowest ready weight at its smallest size is borrowed.
  if (!best && !state.ready.empty()) best = &state.ready.begin()->second;
  if (!best) return std::nullopt;
  return scaled(*best);
}

LentFonts::LentFonts(const MenuCore& core, FontAtlases* fonts)
    : slot_(core.lent_fonts), before_(core.lent_fonts.fonts) {
  slot_.fonts = fonts;
}
// Putting back the earlier pointer rather than null lets lenders nest, provided they end in
// reverse order, as scoped objects do.
LentFonts::~LentFonts() { slot_.fonts = before_; }

std::optional<FontAtlasRef> next_font_lookup(const MenuCore& core, FontWeight weight, float size) {
  if (!core.lent_fonts.fonts) return std::nullopt;
  return font_state_lookup(core.lent_fonts.fonts->state, weight, size);
}

// Estimates each character at three quarters of the pixel size plus 3, then adds two spare rows.
// For 20: width 288, 18 * 102 = 1836 pixels of glyphs, 7 rows, height 24 * 9 = 216.
std::pair<int, int> font_atlas_dimensions(int p) {
  const int w = std::clamp(12 * p + 48, 128, 2048);
  const long long estimate = static_cast<long long>((3 * p) / 4 + 3) * static_cast<long long>(kCharacters.size());
  const long long rows = (estimate + w - 1) / w;
  const long long h = static_cast<long long>(p + 4) * (rows + 2);
  return {w, static_cast<int>(std::max<long long>(h, 32))};
}

std::string font_atlas_name(FontWeight weight, int pixel_size) {
  return fmt::format("next:font_{}_{}", kWeights[static_cast<std::size_t>(weight)].letter, pixel_size);
}

std::span<const char32_t> font_atlas_characters() { return kCharacters; }

std::optional<BuiltAtlas> build_font_atlas(const eng::text::Font& font, FontWeight weight, int p) {
  if (!font.valid() || p <= 0) return std::nullopt;
  const WeightAxes& axes = kWeights[static_cast<std::size_t>(weight)];
  const eng::text::Variation variations[] = {{eng::text::kWeightAxis, axes.wght}, {eng::text::kWidthAxis, axes.wdth}};
  const float span_units = font.ascender_units() - font.descender_units();
  // Written as a negation so that NaN is rejected too; the span is a divisor further down.
  if (!(span_units > 0)) return std::nullopt;
  auto face = eng::text::SizedFace::create(font, variations, font.em_size_for_height(static_cast<float>(p)));
  if (!face) return std::nullopt;
  const eng::text::SizedFace& f = **face;

  BuiltAtlas out;
  std::tie(out.width, out.height) = font_atlas_dimensions(p);
  const int W = out.width, H = out.height;
  out.rgba.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 4, 0);
  out.font.name = font_atlas_name(weight, p);
  out.font.material = out.font.name;
  out.font.pixel_height = static_cast<std::uint32_t>(p);
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);

  // The pen starts one pixel in and leaves two between cells, which keeps texture filtering from
  // picking up a neighbouring glyph.
  int pen_x = 1, pen_y = 1, row_height = 0;
  for (const char32_t cp : kCharacters) {
    const std::uint32_t glyph = f.glyph_index(cp);
    drelk::zone::generic::Glyph entry;
    entry.letter = static_cast<std::uint16_t>(cp);
    entry.dx = clamp_u8(std::round(f.advance(glyph)));
    auto bitmap = f.rasterize(glyph);
    // A character without a bitmap, such as the space, still gets an entry with its advance, so
    // the table stays in character order.
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) {
      out.font.glyphs.push_back(entry);
      continue;
    }
    const int gw = bitmap->width, gh = bitmap->height;
    if (pen_x + gw + 2 >= W) {
      pen_x = 1;
      pen_y += row_height + 2;
      row_height = 0;
    }
    if (pen_y + gh + 2 >= H) {
      spdlog::warn("new ui: atlas full at {} ({} {})", base::encode_utf8(std::u32string(1, cp)), font_weight_name(weight), p);
      // The characters left over get no entry at all, but the atlas is still returned with those
      // that fitted.
      out.full = true;
      break;
    }
    for (int row = 0; row < gh; ++row)
      for (int col = 0; col < gw; ++col) {
        const std::size_t at = (static_cast<std::size_t>(pen_y + row) * static_cast<std::size_t>(W) +
                                static_cast<std::size_t>(pen_x + col)) * 4;
        out.rgba[at] = out.rgba[at + 1] = out.rgba[at + 2] = 255;
        out.rgba[at + 3] = bitmap->coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(gw) +
                                            static_cast<std::size_t>(col)];
      }
    entry.s0 = static_cast<float>(pen_x) / fw;
    entry.t0 = static_cast<float>(pen_y) / fh;
    entry.s1 = static_cast<float>(pen_x + gw) / fw;
    entry.t1 = static_cast<float>(pen_y + gh) / fh;
    entry.x0 = clamp_i8(bitmap->left);
    entry.y0 = clamp_i8(-bitmap->top);  // the cell's top, downward from the baseline
    entry.pixel_width = clamp_u8(gw);
    entry.pixel_height = clamp_u8(gh);
    out.font.glyphs.push_back(entry);
    pen_x += gw + 2;
    row_height = std::max(row_height, gh);
  }

  // The ascender's share of the pixel height: with 800 above and 200 below the baseline, a
  // 20-pixel atlas has an ascent of 16. The cap height starts as an estimate and is replaced by
  // the outline height of H when that can be measured.
  out.ascent = font.ascender_units() * static_cast<float>(p) / span_units;
  out.cap_height = 0.7f * static_cast<float>(p);
  if (auto box = f.outline_bounds(f.glyph_index(U'H'))) out.cap_height = (*box)[3] - (*box)[1];
  return out;
}

const std::optional<eng::text::Font>& next_font_file() {
  // The static keeps a failed load as well, so the file is tried and the message logged once per
  // run.
  static const std::optional<eng::text::Font> font = [] () -> std::optional<eng::text::Font> {
    // The Windows folder's font when there is one; elsewhere the bundled variable font.
    const std::optional<std::string> windir = base::env_text("WINDIR");
    const std::filesystem::path path = windir && !windir->empty()
                                           ? std::filesystem::path(*windir) / "Fonts" / "bahnschrift.ttf"
                                           : eng::text::default_font_path();
    auto loaded = eng::text::Font::load(path);
    if (!loaded) {
      spdlog::info("new ui: no {} (Harnak's fonts instead)", path.string());
      return std::nullopt;
    }
    return std::move(*loaded);
  }();
  return font;
}

void font_atlas_step(FontState& state, const std::optional<eng::text::Font>& font, std::size_t font_count,
                     std::vector<drelk::zone::generic::Font>& added, const std::function<void(BuiltAtlas&)>& add_image) {
  if (state.ready.empty() && state.queue.empty() && !state.failed)
    state.queue = {{static_cast<std::uint8_t>(FontWeight::Regular), 20},
                   {static_cast<std::uint8_t>(FontWeight::Semi), 20},
                   {static_cast<std::uint8_t>(FontWeight::Display), 40}};
  // Empties the queue first; whatever exceeds the budget goes back in its old order. Ten requests
  // become six builds now and four left for the next call.
  std::vector<FontKey> taken = std::exchange(state.queue, {});
  if (taken.empty()) return;
  if (!font) {
    // Stops all later lookups from answering or queueing, so the requests just taken are dropped
    // for good.
    state.failed = true;
    return;
  }
  if (taken.size() > kBuildsPerFrame) {
    std::vector<FontKey> rest(taken.begin() + kBuildsPerFrame, taken.end());
    taken.resize(kBuildsPerFrame);
    for (const FontKey& k : rest)
      if (std::find(state.queue.begin(), state.queue.end(), k) == state.queue.end()) state.queue.push_back(k);
  }
  for (const auto& [w, p] : taken) {
    auto atlas = build_font_atlas(*font, font_weight_of(w), p);
    if (!atlas) continue;
    // Must be computed before the record is pushed: with 4 existing fonts the second build gets
    // index 5. The caller has to append `added` to that same list, in order.
    const FontAtlasRef ref{font_count + added.size(), atlas->ascent, atlas->cap_height, p, 1};
    // Runs before the font record is moved away, because the callback reads its name.
    add_image(*atlas);
    added.push_back(std::move(atlas->font));
    state.ready[{w, p}] = ref;
  }
}

std::optional<AtlasPixels> take_font_atlas_pixels(FontAtlases& fonts, std::string_view name) {
  auto it = fonts.pixels.find(std::string(name));
  if (it == fonts.pixels.end()) return std::nullopt;
  AtlasPixels out = std::move(it->second);
  fonts.pixels.erase(it);
  return out;
}

void return_font_atlas_pixels(FontAtlases& fonts, std::string_view name, AtlasPixels pixels) {
  fonts.pixels[std::string(name)] = std::move(pixels);
}

void next_font_atlas_frame(assets::ContentHandle& ui_content, FontAtlases& fonts) {
  std::vector<drelk::zone::generic::Font> added;
  const std::size_t count = ui_content ? ui_content->fonts.size() : 0;
  font_atlas_step(fonts.state, next_font_file(), count, added, [&](BuiltAtlas& atlas) {
    return_font_atlas_pixels(fonts, atlas.font.name, {atlas.width, atlas.height, std::move(atlas.rgba)});
  });
  // Leaves before the content is touched, so a frame that built nothing never copies it.
  if (added.empty()) return;
  // The content is shared with whoever drew from it; a sole owner grows it in place.
  std::shared_ptr<UiContent> content;
  // With other holders the content is copied instead, and they keep their unchanged list. Either
  // way the existing fonts keep their positions, so the indices counted from `count` hold once the
  // new records are appended.
  if (ui_content && ui_content.use_count() == 1) content = std::const_pointer_cast<UiContent>(ui_content);
  else content = std::make_shared<UiContent>(ui_content ? *ui_content : UiContent{});
  for (auto& f : added) content->fonts.push_back(std::move(f));
  ui_content = std::move(content);
}

}  // namespace ui::frontend
