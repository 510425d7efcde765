// FreeType faces over shared font bytes; HarfBuzz shapes through hb-ft.
#include "engine/text/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "base/fs.hpp"

namespace eng::text {

struct Font::Data {
  std::vector<std::uint8_t> bytes;
  std::uint32_t face_index = 0;
  std::uint64_t id = 0;
  std::string family;
  std::vector<VariationAxis> axes;
  float units_per_em = 0, ascender = 0, descender = 0;
};

namespace {

// FreeType's library object is not thread-safe for face creation and
// destruction; faces themselves are used by one thread each.
struct Library {
  std::mutex mutex;
  FT_Library lib = nullptr;
  Library() {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  // FT_Done_FreeType also destroys faces that are still open, so sized faces have to be gone
  // before static destruction.
  ~Library() {
    if (lib) FT_Done_FreeType(lib);
  }
};

// Built on the first call, which the language makes thread-safe. A failed start leaves `lib` null,
// and open_face reports that on each attempt.
Library& library() {
  static Library l;
  return l;
}

// Starts at 1 because Font::id() gives 0 for an empty font; atomic so that loads on several
// threads get distinct ids.
std::atomic<std::uint64_t> next_font_id{1};

// Opens a face directly on the bytes of `d` without copying them, so `d` must outlive the face.
// The caller owns the result and returns it through close_face.
base::Result<FT_Face> open_face(const Font::Data& d) {
  Library& l = library();
  std::lock_guard lock(l.mutex);
  if (!l.lib) return base::fail("text: FreeType could not start");
  FT_Face face = nullptr;
  const FT_Error err = FT_New_Memory_Face(l.lib, d.bytes.data(), static_cast<FT_Long>(d.bytes.size()),
                                          static_cast<FT_Long>(d.face_index), &face);
  if (err != 0 || face == nullptr) return base::fail(fmt::format("text: not a font file (FreeType error {})", err));
  if (!FT_IS_SCALABLE(face)) {
    // Called directly because close_face would lock the mutex already held here, and std::mutex is
    // not recursive.
    FT_Done_Face(face);
    return base::fail("text: the font has no outlines");
  }
  return face;
}

void close_face(FT_Face face) {
  Library& l = library();
  std::lock_guard lock(l.mutex);
  FT_Done_Face(face);
}

// 26.6 fixed point counts 64ths: 96 becomes 1.5.
constexpr float from_26_6(long v) { return static_cast<float>(v) / 64.0f; }
constexpr float from_16_16(FT_Fixed v) { return static_cast<float>(v) / 65536.0f; }

}  // namespace

// Undoes make_tag, highest byte first: 0x77676874 gives 0x77, 0x67, 0x68, 0x74, which reads
// "wght".
std::string tag_text(std::uint32_t tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xff);
  return s;
}

// Opens a face only long enough to copy out the family, metrics and axes; each SizedFace later
// opens its own on the same bytes. The bytes move into Data before that, because the face points
// into them.
base::Result<Font> Font::from_bytes(std::vector<std::uint8_t> bytes, std::uint32_t face_index) {
  auto data = std::make_shared<Data>();
  data->bytes = std::move(bytes);
  data->face_index = face_index;
  FT_Face face = TW_TRY(open_face(*data));
  data->family = face->family_name ? face->family_name : "";
  data->units_per_em = face->units_per_EM;
  data->ascender = face->ascender;
  data->descender = face->descender;
  if (FT_HAS_MULTIPLE_MASTERS(face)) {
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(face, &mm) == 0 && mm != nullptr) {
      for (FT_UInt i = 0; i < mm->num_axis; ++i) {
        const FT_Var_Axis& a = mm->axis[i];
        // A damaged font may list an axis backwards; its range is kept in order
        // so clamping to it stays well defined.
        float lo = from_16_16(a.minimum), hi = from_16_16(a.maximum);
        if (lo > hi) std::swap(lo, hi);
        const float def = std::min(std::max(from_16_16(a.def), lo), hi);
        // The font's own axis order is kept, since SizedFace::create passes coordinates by
        // position.
        data->axes.push_back({static_cast<std::uint32_t>(a.tag), lo, def, hi});
      }
      FT_Done_MM_Var(library().lib, mm);
    }
  }
  close_face(face);
  data->id = next_font_id++;
  Font f;
  f.data_ = std::move(data);
  return f;
}

// A read failure gains the path as context; a parse failure comes back from from_bytes unchanged,
// without the path.
base::Result<Font> Font::load(const std::filesystem::path& path) {
  auto bytes = base::read_file(path);
  if (!bytes) return base::fail(bytes.error().context(fmt::format("text: can't read the font {}", path.string())));
  return from_bytes(std::move(*bytes));
}

// A view into the shared Data, valid while some copy of this Font or a SizedFace made from it is
// alive.
std::span<const std::uint8_t> Font::data_bytes() const {
  if (!data_) return {};
  return data_->bytes;
}

std::uint64_t Font::id() const { return data_ ? data_->id : 0; }
const std::string& Font::family() const {
  static const std::string none;
  return data_ ? data_->family : none;
}
float Font::units_per_em() const { return data_ ? data_->units_per_em : 0.0f; }
float Font::ascender_units() const { return data_ ? data_->ascender : 0.0f; }
float Font::descender_units() const { return data_ ? data_->descender : 0.0f; }
// With 1000 units per em, ascender 900 and descender -200 the span is 1100, so a height of 22
// gives an em size of 20. An empty font has span 0 and gets the height back.
float Font::em_size_for_height(float pixel_height) const {
  const float span = ascender_units() - descender_units();
  return span > 0 ? pixel_height * units_per_em() / span : pixel_height;
}

std::span<const VariationAxis> Font::axes() const {
  if (!data_) return {};
  return data_->axes;
}
bool Font::has_axis(std::uint32_t tag) const {
  for (const VariationAxis& a : axes())
    if (a.tag == tag) return true;
  return false;
}

struct SizedFace::Impl {
  FT_Face face = nullptr;
  hb_font_t* hb = nullptr;
  hb_buffer_t* buffer = nullptr;
};

base::Result<std::unique_ptr<SizedFace>> SizedFace::create(const Font& font, std::span<const Variation> variations,
                                                           float pixel_size) {
  if (!font.valid()) return base::fail("text: no font");
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(pixel_size >= 1.0f && pixel_size <= 4096.0f)) return base::fail("text: pixel size out of range");
  // From here an early return runs the destructor, which releases whatever Impl holds by then.
  std::unique_ptr<SizedFace> sf(new SizedFace());
  // Shares the font's Data, keeping alive the bytes that the face opened below reads.
  sf->font_ = font;
  sf->variations_.assign(variations.begin(), variations.end());
  sf->impl_ = std::make_unique<Impl>();
  FT_Face face = TW_TRY(open_face(*font.data()));
  sf->impl_->face = face;

  const auto axes = font.axes();
  if (!axes.empty()) {
    std::vector<FT_Fixed> coords;
    for (const VariationAxis& a : axes) {
      float v = a.default_value;
      // The last finite value for a tag wins, and an axis without one stays at its default. On a
      // 100 to 900 axis a request for 1000 becomes 900; variations() still reports 1000.
      for (const Variation& var : variations)
        if (var.tag == a.tag && std::isfinite(var.value)) v = std::clamp(var.value, a.minimum, a.maximum);
      coords.push_back(static_cast<FT_Fixed>(std::lround(v * 65536.0f)));
    }
    if (FT_Set_Var_Design_Coordinates(face, static_cast<FT_UInt>(coords.size()), coords.data()) != 0)
      return base::fail("text: the font's variation instance could not be made");
  }
  // At 72 dpi a point is one pixel, so the em size goes in as pixels in 26.6: 16.5 becomes 1056.
  const FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::lround(pixel_size * 64.0f));
  if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) return base::fail("text: the font cannot take that size");

  // Comes after the coordinates and size are set, because the HarfBuzz font takes its scale and
  // variation from the face.
  sf->impl_->hb = hb_ft_font_create_referenced(face);
  // Same flag as the glyph loads below, so shaping advances match the unhinted outlines.
  hb_ft_font_set_load_flags(sf->impl_->hb, FT_LOAD_NO_HINTING);
  hb_ft_font_changed(sf->impl_->hb);
  sf->impl_->buffer = hb_buffer_create();

  FaceMetrics& m = sf->metrics_;
  const float upem = static_cast<float>(face->units_per_EM);
  const float scale = pixel_size / upem;
  m.pixel_size = pixel_size;
  m.units_per_em = upem;
  m.ascender_units = face->ascender;
  m.descender_units = face->descender;
  // For 1000 units per em, ascender 900, descender -200 and height 1200 at 20 pixels: ascent 18,
  // descent 4, line height 24 and gap 2.
  m.ascent = face->ascender * scale;
  m.descent = -face->descender * scale;
  m.line_height = face->height * scale;
  m.line_gap = std::max(0.0f, m.line_height - m.ascent - m.descent);
  if (m.line_height <= 0) m.line_height = m.ascent + m.descent;
  m.cap_height = 0.7f * pixel_size;
  if (const FT_UInt h = FT_Get_Char_Index(face, 'H'); h != 0) {
    if (FT_Load_Glyph(face, h, FT_LOAD_NO_HINTING) == 0 && face->glyph->outline.n_points > 0) {
      FT_BBox box;
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      m.cap_height = from_26_6(box.yMax - box.yMin);
    }
  }
  return sf;
}

SizedFace::~SizedFace() {
  if (!impl_) return;
  if (impl_->buffer) hb_buffer_destroy(impl_->buffer);
  // Goes before close_face so that the final release of the face, which changes the library's face
  // list, happens under the mutex.
  if (impl_->hb) hb_font_destroy(impl_->hb);  // drops its reference to the face
  if (impl_->face) close_face(impl_->face);
}

std::uint32_t SizedFace::glyph_index(char32_t cp) const { return FT_Get_Char_Index(impl_->face, cp); }

float SizedFace::advance(std::uint32_t glyph) const {
  return from_26_6(hb_font_get_glyph_h_advance(impl_->hb, glyph));
}

// The control box encloses curve control points as well, so it can be larger than the visible
// shape. A load failure also gives none.
std::optional<glm::vec4> SizedFace::outline_bounds(std::uint32_t glyph) const {
  FT_Face face = impl_->face;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING) != 0) return std::nullopt;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) return std::nullopt;
  FT_BBox box;
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  return glm::vec4(from_26_6(box.xMin), from_26_6(box.yMin), from_26_6(box.xMax), from_26_6(box.yMax));
}

// Works in the face's single glyph slot, which the next load overwrites, so the coverage is copied
// out before returning.
base::Result<GlyphBitmap> SizedFace::rasterize(std::uint32_t glyph) const {
  FT_Face face = impl_->face;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING) != 0) return base::fail("text: glyph cannot be loaded");
  GlyphBitmap out;
  out.advance = advance(glyph);
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) return out;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return base::fail("text: glyph cannot be rasterised");
  const FT_Bitmap& bm = face->glyph->bitmap;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.left = face->glyph->bitmap_left;
  out.top = face->glyph->bitmap_top;
  out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    // Rows are `pitch` bytes apart, which may exceed the width, so they are copied one by one into
    // a tightly packed buffer.
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::copy(row, row + out.width, out.coverage.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
  return out;
}

// Reuses one buffer per face, so even this const call changes shared state. The info and position
// arrays belong to that buffer and are converted into `out` before it is used again.
std::vector<ShapedGlyph> SizedFace::shape(std::string_view utf8) const {
  hb_buffer_t* buf = impl_->buffer;
  hb_buffer_reset(buf);
  hb_buffer_add_utf8(buf, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
  // Set before the guess below, which fills in only properties still unset; script and language
  // are taken from there.
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(impl_->hb, buf, nullptr, 0);
  unsigned int n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  std::vector<ShapedGlyph> out(n);
  for (unsigned int i = 0; i < n; ++i)
    out[i] = {info[i].codepoint, info[i].cluster, from_26_6(pos[i].x_advance), from_26_6(pos[i].x_offset),
              from_26_6(pos[i].y_offset)};
  return out;
}

// Sums pen advances, so side bearings count and ink reaching past the last advance does not; empty
// text gives 0.
float SizedFace::measure(std::string_view utf8) const {
  float w = 0;
  for (const ShapedGlyph& g : shape(utf8)) w += g.x_advance;
  return w;
}

std::filesystem::path default_font_path() {
  // Debian's fonts-inter-variable package (scripts/install-deps.sh installs it).
  return "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
}

base::Result<Font> load_default_font() { return Font::load(default_font_path()); }

}  // namespace eng::text
