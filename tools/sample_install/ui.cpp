#include "tools/sample_install/ui.hpp"

#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/kill_icons.hpp"
#include "tools/sample_install/lit_material.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>

#include <fmt/format.h>

#include "base/fs.hpp"
#include "engine/text/font.hpp"
#include "testing/audio/writers.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace sample_install {
namespace {
namespace tw = testing::drelk;

constexpr int kAtlasSize = 256;
constexpr const char* kFontImage = "sample_ui_font";
constexpr const char* kCursorImage = "sample_ui_cursor";
constexpr const char* kLoadImage = "sample_ui_loadscreen";
constexpr const char* kWarrenMapImage = "sample_warren_map";
constexpr const char* kYardMapImage = "sample_drillyard_map";
constexpr const char* kCheckedImage = "sample_ui_checkbox_checked";
constexpr const char* kClearImage = "sample_ui_checkbox_clear";

struct GlyphRec {
  std::uint16_t letter = 0;
  std::int8_t x0 = 0, y0 = 0;
  std::uint8_t dx = 0, w = 0, h = 0;
  float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};
struct Atlas {
  std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(kAtlasSize * kAtlasSize * 4, 0);
  std::vector<GlyphRec> glyphs;
};

// The printable ASCII glyphs, white with coverage in alpha, from the bundled
// font; without it each glyph is a plain block so texts still show.
const Atlas& font_atlas() {
  static const Atlas atlas = [] {
    Atlas a;
    std::unique_ptr<eng::text::SizedFace> face;
    if (auto font = eng::text::Font::load(eng::text::default_font_path()))
      if (auto f = eng::text::SizedFace::create(*font, {}, font->em_size_for_height(kUiFontPixelHeight)))
        face = std::move(*f);
    const int ascent = face ? static_cast<int>(std::lround(face->metrics().ascent)) : 18;
    int px = 1, py = 1, row = 0;
    for (char32_t c = 32; c < 127; ++c) {
      GlyphRec g;
      g.letter = static_cast<std::uint16_t>(c);
      eng::text::GlyphBitmap bm;
      if (face) {
        const std::uint32_t id = face->glyph_index(c);
        if (auto b = face->rasterize(id)) bm = std::move(*b);
        bm.advance = face->advance(id);
      } else if (c != ' ') {
        bm.width = 10;
        bm.height = 16;
        bm.left = 1;
        bm.top = 16;
        bm.coverage.assign(160, 255);
        bm.advance = 12;
      } else {
        bm.advance = 8;
      }
      bm.width = std::min(bm.width, 60);
      bm.height = std::min(bm.height, 60);
      if (px + bm.width + 1 > kAtlasSize) {
        px = 1;
        py += row + 1;
        row = 0;
      }
      if (py + bm.height + 1 > kAtlasSize) break;
      for (int y = 0; y < bm.height; ++y)
        for (int x = 0; x < bm.width; ++x) {
          const std::size_t src = static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.width) + x;
          const std::uint8_t cov = src < bm.coverage.size() ? bm.coverage[src] : 0;
          std::uint8_t* p = &a.rgba[(static_cast<std::size_t>(py + y) * kAtlasSize + px + x) * 4];
          p[0] = p[1] = p[2] = 255;
          p[3] = cov;
        }
      g.x0 = static_cast<std::int8_t>(std::clamp(bm.left, -127, 127));
      g.y0 = static_cast<std::int8_t>(std::clamp(-bm.top, -127, 127));
      g.dx = static_cast<std::uint8_t>(std::clamp<long>(std::lround(bm.advance), 0, 255));
      g.w = static_cast<std::uint8_t>(bm.width);
      g.h = static_cast<std::uint8_t>(bm.height);
      g.s0 = static_cast<float>(px) / kAtlasSize;
      g.t0 = static_cast<float>(py) / kAtlasSize;
      g.s1 = static_cast<float>(px + bm.width) / kAtlasSize;
      g.t1 = static_cast<float>(py + bm.height) / kAtlasSize;
      a.glyphs.push_back(g);
      px += bm.width + 1;
      row = std::max(row, bm.height);
    }
    (void)ascent;
    return a;
  }();
  return atlas;
}

// An arrow: white with a dark edge, its tip at the picture's centre (the cursor is drawn centred on the point).
std::vector<std::uint8_t> cursor_pixels() {
  std::vector<std::uint8_t> px(32 * 32 * 4, 0);
  for (int y = 16; y < 32; ++y)
    for (int x = 16; x < 32; ++x) {
      const int dx = x - 16, dy = y - 16;
      if (dx > dy || dx + dy > 22) continue;
      const bool edge = dx == dy || dx == 0 || dx + dy >= 21;
      std::uint8_t* p = &px[(y * 32 + x) * 4];
      p[0] = p[1] = p[2] = edge ? 20 : 255;
      p[3] = 255;
    }
  return px;
}

// A 16 x 16 check box: a light frame, filled when ticked.
std::vector<std::uint8_t> checkbox_pixels(bool ticked) {
  std::vector<std::uint8_t> px(16 * 16 * 4, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool frame = x < 2 || y < 2 || x > 13 || y > 13;
      const bool tick = ticked && x > 3 && y > 3 && x < 12 && y < 12;
      if (!frame && !tick) continue;
      std::uint8_t* p = &px[(y * 16 + x) * 4];
      p[0] = frame ? 230 : 90;
      p[1] = frame ? 230 : 220;
      p[2] = frame ? 230 : 90;
      p[3] = 255;
    }
  return px;
}

// The drill yard's loading picture: the yard seen from its south wall, an evening sky over the far
// wall, the concrete floor, the box on the right and the low platform on the left.
std::vector<std::uint8_t> loadscreen_pixels() {
  constexpr int kSize = 64, kHorizon = 26, kWallTop = 20;
  std::vector<std::uint8_t> px(kSize * kSize * 4);
  auto put = [&](int x, int y, int r, int g, int b) {
    std::uint8_t* p = &px[(y * kSize + x) * 4];
    p[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
    p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
    p[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    p[3] = 255;
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (y < kWallTop) put(x, y, 70 + 4 * y, 90 + 3 * y, 140 + y);                   // sky, warmer down to the wall
      else if (y < kHorizon) put(x, y, 78, 76, 80 - (x % 8 == 0 ? 10 : 0));            // far wall and its panels
      else put(x, y, 112 + (y - kHorizon), 110 + (y - kHorizon), 104 + (y - kHorizon) / 2);  // floor, nearer lighter
    }
  // The box: a lit front face and a darker side; the platform: a low slab.
  for (int y = 22; y < 40; ++y)
    for (int x = 40; x < 54; ++x) put(x, y, x < 50 ? 150 : 110, x < 50 ? 112 : 82, x < 50 ? 60 : 44);
  for (int y = 38; y < 44; ++y)
    for (int x = 6; x < 28; ++x) put(x, y, y == 38 ? 170 : 132, y == 38 ? 166 : 128, y == 38 ? 150 : 116);
  return px;
}

// The warren's minimap picture: its five by five rooms seen from above, the
// floors in olive, the walls dark, a doorway in the middle of every side.
std::vector<std::uint8_t> warren_map_pixels() {
  constexpr int kSize = 80, kRoomPx = 16;
  std::vector<std::uint8_t> px(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int rx = x % kRoomPx, ry = y % kRoomPx;
      const bool door_x = rx >= 6 && rx < 10, door_y = ry >= 6 && ry < 10;
      const bool edge = x < 1 || y < 1 || x >= kSize - 1 || y >= kSize - 1;
      const bool wall = edge || ((rx == 0 || rx == kRoomPx - 1) && !door_y) || ((ry == 0 || ry == kRoomPx - 1) && !door_x);
      std::uint8_t* p = &px[(y * kSize + x) * 4];
      p[0] = wall ? 30 : 128;
      p[1] = wall ? 36 : 140;
      p[2] = wall ? 28 : 92;
      p[3] = 255;
    }
  return px;
}

// The drill yard's minimap picture, 1024 inches a side seen from above: the
// concrete floor, the walls around it, the box north-east of the middle and
// the low platform south-west of it.
std::vector<std::uint8_t> yard_map_pixels() {
  constexpr int kSize = 64;  // 16 inches a pixel; north (+y) at the top
  std::vector<std::uint8_t> px(kSize * kSize * 4);
  auto inside = [](int x, int y, float x0, float y0, float x1, float y1) {
    const float wx = -512 + 16 * (static_cast<float>(x) + 0.5f), wy = 512 - 16 * (static_cast<float>(y) + 0.5f);
    return wx >= x0 && wx < x1 && wy >= y0 && wy < y1;
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool wall = x < 2 || y < 2 || x >= kSize - 2 || y >= kSize - 2;
      const bool raised = inside(x, y, 96, 96, 192, 192) || inside(x, y, -256, -256, -192, -192);
      std::uint8_t* p = &px[(y * kSize + x) * 4];
      p[0] = wall ? 40 : raised ? 160 : 118;
      p[1] = wall ? 40 : raised ? 120 : 118;
      p[2] = wall ? 46 : raised ? 60 : 112;
      p[3] = 255;
    }
  return px;
}

tw::MaterialSpec ui_material(const char* name, const char* image, std::uint16_t w, std::uint16_t h) {
  return picture_material(name, image, w, h);
}

// ---- Sounds ----

// A loaded 16-bit mono sound: a tone of `hz` for `seconds`.
tw::GenStruct tone_alias(const std::string& name, float hz, float seconds, bool looping) {
  constexpr std::uint32_t kRate = 22050;
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.3f * std::sin(6.2831853f * hz * static_cast<float>(i) / kRate);
  auto wav = testing::audio::wav(1, kRate, samples);
  std::vector<std::uint8_t> pcm(wav.begin() + 44, wav.end());
  tw::GenStruct loaded("LoadedSound");
  loaded.text("name", name + ".wav").i32("sound::info::format", 1).i32("sound::info::rate", kRate)
      .i32("sound::info::bits", 16).i32("sound::info::channels", 1)
      .i32("sound::info::data_len", static_cast<std::int32_t>(pcm.size()))
      .point("sound::data", tw::GenData::of_bytes(pcm));
  tw::GenStruct file("SoundFile");
  file.u8("type", 1).point("u::loadSnd", tw::GenData::of_asset({9, loaded, true}));
  tw::GenStruct alias("snd_alias_t");
  alias.text("aliasName", name).f32("volMin", 1).f32("volMax", 1).f32("pitchMin", 1).f32("pitchMax", 1)
      .f32("probability", 1).i32("flags", looping ? 1 : 0).point("soundFile", tw::GenData::of_structs({file}));
  tw::GenStruct list("snd_alias_list_t");
  list.text("aliasName", name).i32("count", 1).point("head", tw::GenData::of_structs({alias}));
  return list;
}

// ---- Menus ----

struct Colour {
  float r, g, b, a;
};
Colour rgb(const std::uint8_t (&c)[3], float a = 1) { return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, a}; }
constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kFocus{1.0f, 0.8f, 0.3f, 1};

void colour(tw::GenStruct& s, std::string_view member, Colour c) {
  const std::array<float, 4> v{c.r, c.g, c.b, c.a};
  for (int i = 0; i < 4; ++i) s.f32(fmt::format("{}[{}]", member, i), v[i]);
}

void rect(tw::GenStruct& s, std::string_view prefix, float x, float y, float w, float h) {
  s.f32(fmt::format("{}rect::x", prefix), x).f32(fmt::format("{}rect::y", prefix), y);
  s.f32(fmt::format("{}rect::w", prefix), w).f32(fmt::format("{}rect::h", prefix), h);
}

// One entry of an expression: an operator, else a text, else a whole number.
struct ExprPiece {
  std::optional<std::int32_t> op;
  std::optional<std::string> text;
  std::int32_t number = 0;
};
ExprPiece op(std::int32_t code) { return {code, std::nullopt, 0}; }
ExprPiece str(std::string text) { return {std::nullopt, std::move(text), 0}; }
ExprPiece num(std::int32_t n) { return {std::nullopt, std::nullopt, n}; }

struct ItemSpec {
  std::string name, text, action, dvar, focus, mouse_enter;
  std::string accept;  // an edit field's script when Enter ends its entry
  std::int32_t type = 0;
  float x = 0, y = 0, w = 0, h = 0;
  float text_scale = 0.4f, align_x = 10, align_y = 0;
  std::int32_t align_mode = 8;  // vertically centred
  std::optional<Colour> back;
  Colour fore = kWhite;
  std::uint32_t static_flags = 0;
  std::vector<std::pair<std::string, std::string>> choices;  // a multi item's (label, value)
  std::int32_t max_chars = 0;  // edit fields
  std::uint8_t horz = 0, vert = 0;  // alignment codes
  bool shown = true;
  std::string text_exp;  // a text expression ( "text ) when not empty
  std::vector<ExprPiece> text_exp_entries;  // else a text expression of these entries
  std::vector<ExprPiece> visible_exp_entries;  // shown only while this expression holds, when not empty
  std::vector<ExprPiece> material_exp_entries;  // the picture's name, when not empty
  std::vector<ExprPiece> rect_w_exp_entries;    // the width, when not empty
};

// An expression member of an item from its entries.
void expression(tw::GenStruct& it, std::string_view member, const std::vector<ExprPiece>& pieces) {
  std::vector<tw::GenStruct> entries;
  for (const ExprPiece& piece : pieces) {
    tw::GenStruct e("expressionEntry");
    if (piece.op) e.i32("type", 0).i32("data::op", *piece.op);
    else if (piece.text) e.i32("type", 1).i32("data::operand::dataType", 2).text("data::operand::internals::stringVal", *piece.text);
    else e.i32("type", 1).i32("data::operand::dataType", 0).i32("data::operand::internals::intVal", piece.number);
    entries.push_back(std::move(e));
  }
  it.i32(fmt::format("{}::numEntries", member), static_cast<std::int32_t>(entries.size()))
      .point(fmt::format("{}::entries", member), tw::GenData::of_structs(entries));
}

tw::GenStruct item(const ItemSpec& spec) {
  tw::GenStruct it("itemDef_s");
  if (!spec.name.empty()) it.text("window::name", spec.name);
  rect(it, "window::", spec.x, spec.y, spec.w, spec.h);
  it.u8("window::rect::horzAlign", spec.horz).u8("window::rect::vertAlign", spec.vert);
  it.u32("window::dynamicFlags[0]", spec.shown ? 4 : 0).u32("window::staticFlags", spec.static_flags);
  colour(it, "window::foreColor", spec.fore);
  if (spec.back) {
    it.i32("window::style", 1);
    colour(it, "window::backColor", *spec.back);
  }
  it.i32("type", spec.type).f32("textscale", spec.text_scale).f32("textalignx", spec.align_x);
  it.f32("textaligny", spec.align_y).i32("textAlignMode", spec.align_mode);
  if (!spec.text.empty()) it.text("text", spec.text);
  if (!spec.action.empty()) it.text("action", spec.action);
  if (!spec.dvar.empty()) it.text("dvar", spec.dvar);
  if (!spec.focus.empty()) it.text("onFocus", spec.focus);
  if (!spec.mouse_enter.empty()) it.text("mouseEnter", spec.mouse_enter);
  if (!spec.accept.empty()) it.text("onAccept", spec.accept);
  if (!spec.text_exp.empty()) {
    tw::GenStruct open("expressionEntry");
    open.i32("type", 0).i32("data::op", 16);
    tw::GenStruct text("expressionEntry");
    text.i32("type", 1).i32("data::operand::dataType", 2).text("data::operand::internals::stringVal", spec.text_exp);
    it.i32("textExp::numEntries", 2).point("textExp::entries", tw::GenData::of_structs({open, text}));
  } else if (!spec.text_exp_entries.empty()) {
    expression(it, "textExp", spec.text_exp_entries);
  }
  if (!spec.visible_exp_entries.empty()) expression(it, "visibleExp", spec.visible_exp_entries);
  if (!spec.material_exp_entries.empty()) expression(it, "materialExp", spec.material_exp_entries);
  if (!spec.rect_w_exp_entries.empty()) expression(it, "rectWExp", spec.rect_w_exp_entries);
  if (spec.type == 12 && !spec.choices.empty()) {
    tw::GenStruct multi("multiDef_s");
    for (std::size_t i = 0; i < spec.choices.size(); ++i) {
      multi.text(fmt::format("dvarList[{}]", i), spec.choices[i].first);
      multi.text(fmt::format("dvarStr[{}]", i), spec.choices[i].second);
    }
    multi.i32("count", static_cast<std::int32_t>(spec.choices.size())).i32("strDef", 1);
    it.point("typeData::multi", tw::GenData::of_structs({multi}));
  } else if (spec.type == 4 && spec.max_chars > 0) {
    tw::GenStruct edit("editFieldDef_s");
    edit.i32("maxChars", spec.max_chars).i32("maxPaintChars", spec.max_chars);
    it.point("typeData::editField", tw::GenData::of_structs({edit}));
  }
  return it;
}

struct MenuSpec {
  std::string name;
  float x = 0, y = 0, w = 640, h = 480;
  bool full_screen = true;
  Colour back{0, 0, 0, 1};
  std::string on_open, on_esc, sound;
  std::vector<ItemSpec> items;
};

tw::GenStruct menu(const MenuSpec& spec) {
  tw::GenStruct m("menuDef_t");
  m.text("window::name", spec.name);
  rect(m, "window::", spec.x, spec.y, spec.w, spec.h);
  m.i32("window::style", 1).u32("window::dynamicFlags[0]", 4);
  colour(m, "window::backColor", spec.back);
  colour(m, "window::foreColor", kWhite);
  colour(m, "focusColor", kFocus);
  colour(m, "disableColor", {0.5f, 0.5f, 0.5f, 1});
  m.i32("fullScreen", spec.full_screen ? 1 : 0).text("font", kUiFontName);
  if (!spec.on_open.empty()) m.text("onOpen", spec.on_open);
  if (!spec.on_esc.empty()) m.text("onESC", spec.on_esc);
  if (!spec.sound.empty()) m.text("soundName", spec.sound);
  std::vector<tw::GenStruct> items;
  for (const auto& i : spec.items) items.push_back(item(i));
  m.i32("itemCount", static_cast<std::int32_t>(items.size()));
  if (!items.empty()) m.point("items", tw::GenData::of_structs(std::move(items)));
  return m;
}

ItemSpec button(std::string name, std::string text, std::string action, float x, float y, float w = 240, float h = 36) {
  ItemSpec b;
  if (!action.empty()) action = "play mouse_click ; " + action;
  b.name = std::move(name);
  b.text = std::move(text);
  b.action = std::move(action);
  b.type = 1;
  b.x = x;
  b.y = y;
  b.w = w;
  b.h = h;
  b.back = rgb(kButtonBackground);
  return b;
}
ItemSpec label(std::string text, float x, float y, float w, float h, float scale) {
  ItemSpec l;
  l.text = std::move(text);
  l.x = x;
  l.y = y;
  l.w = w;
  l.h = h;
  l.text_scale = scale;
  l.static_flags = 0x100000;  // a decoration: never focused
  return l;
}
ItemSpec setting(std::string text, std::int32_t type, std::string dvar, float y) {
  ItemSpec s;
  s.name = dvar;
  s.text = std::move(text);
  s.type = type;
  s.dvar = std::move(dvar);
  s.x = 60;
  s.y = y;
  s.w = 520;
  s.h = 30;
  s.text_scale = 0.35f;
  s.back = Colour{0.16f, 0.2f, 0.3f, 1};
  return s;
}

// The base game's challenges page as the classic screens copy it: a title,
// the back button, a challenge row (four decorations, then its button at
// (0, 34, 220, 22) aligned left and to the top of the safe area) and the ten
// items of the right-hand panel frame at 137 to 146, laid out at (-354, 34)
// in 278 x 358. The page's own rows and frame stay hidden; the screens show
// the copies they make of them.
MenuSpec challenges_template() {
  MenuSpec m;
  m.name = "menu_challenges";
  m.back = Colour{0.05f, 0.07f, 0.1f, 1};
  m.on_esc = "close menu_challenges";
  m.items.push_back(button("back", "@MENU_BACK", "close menu_challenges", 20, 420, 160, 36));
  auto deco = [](float x, float w, Colour c) {
    ItemSpec d = label("", x, 34, w, 22, 0.3f);
    d.back = c;
    d.horz = 1;
    d.shown = false;
    return d;
  };
  m.items.push_back(deco(0, 220, {0.1f, 0.13f, 0.17f, 0.9f}));
  m.items.push_back(deco(0, 220, {1.0f, 1.0f, 1.0f, 0.05f}));
  m.items.push_back(deco(210, 10, {1.0f, 0.62f, 0.2f, 0.9f}));
  m.items.push_back(deco(0, 2, {0.0f, 0.0f, 0.0f, 0.2f}));
  ItemSpec row = button("", "", "", 0, 34, 220, 22);
  row.back.reset();
  row.horz = 1;
  row.text_scale = 0.3f;
  row.shown = false;
  m.items.push_back(row);
  while (m.items.size() < 137) {
    ItemSpec filler = label("", 0, 0, 0, 0, 0.3f);
    filler.shown = false;
    m.items.push_back(filler);
  }
  const Colour edge{0.55f, 0.6f, 0.65f, 0.8f};
  auto frame = [&](float x, float y, float w, float h, Colour c) {
    ItemSpec f = label("", x, y, w, h, 0.3f);
    f.back = c;
    f.horz = 3;
    f.vert = 1;
    f.shown = false;
    m.items.push_back(f);
  };
  frame(-354, 34, 278, 358, {0.03f, 0.04f, 0.06f, 0.85f});
  frame(-354, 34, 278, 24, {0.12f, 0.15f, 0.2f, 0.9f});
  frame(-354, 34, 278, 1, edge);
  frame(-354, 391, 278, 1, edge);
  frame(-354, 34, 1, 358, edge);
  frame(-77, 34, 1, 358, edge);
  frame(-354, 58, 278, 1, edge);
  frame(-354, 270, 278, 1, edge);
  frame(-350, 38, 6, 16, {1.0f, 0.62f, 0.2f, 0.9f});
  frame(-354, 372, 278, 20, {0.08f, 0.1f, 0.13f, 0.9f});
  return m;
}

// The character list, the supply drops and a class slot's variants.
void class_menus(std::vector<MenuSpec>& out) {
  float y = 80;
  // The character list: a button per character of the collection's page and the page button.
  MenuSpec chars;
  chars.name = "supply_character";
  chars.back = Colour{0.05f, 0.07f, 0.1f, 1};
  chars.on_esc = "close supply_character";
  static constexpr std::pair<const char*, const char*> kCharacters[] = {
      {"Spetsnaz", "spetsnaz"}, {"Dez Assault", "dez_assault"}, {"Marine Sniper", "marine_sniper"}};
  y = 80;
  for (auto [text, key] : kCharacters) {
    chars.items.push_back(button("", text, fmt::format("\"uiScript\" \"supplyWear\" \"{}\"", key), 60, y, 240, 30));
    y += 36;
  }
  chars.items.push_back(button("", "Next Page", "\"uiScript\" \"supplyCharPage\"", 60, y, 240, 30));
  out.push_back(chars);

  // The supply-drop screen (its counts and boxes are drawn over it) and a
  // class slot's variant list, with the buttons the supply commands read.
  MenuSpec drops;
  drops.name = "supply_drops";
  drops.back = Colour{0.05f, 0.07f, 0.1f, 1};
  drops.on_esc = "close supply_drops";
  drops.items.push_back(button("", "Open Supply Drop", "\"uiScript\" \"supplyOpen\"", 14, 396, 200, 30));
  drops.items.push_back(button("", "Back", "close supply_drops", 14, 432, 200, 30));
  out.push_back(drops);
  MenuSpec variants;
  variants.name = "supply_variants";
  variants.back = Colour{0.05f, 0.07f, 0.1f, 1};
  variants.on_esc = "close supply_variants";
  variants.items.push_back(button("", "Standard Issue", "\"uiScript\" \"supplyEquip\" \"202\" \"none\"", 14, 156, 130, 24));
  variants.items.push_back(button("", "Back", "close supply_variants", 14, 432, 200, 30));
  out.push_back(variants);
}

// The screens the menu draw pass adds panels to, and a class's attachment check items.
MenuSpec boxed_menu(std::string name, float x, float y, float w, float h, Colour back, std::string on_esc);
MenuSpec question_popup(std::string name, std::string question, std::string yes);

void panel_menus(std::vector<MenuSpec>& out) {
  auto screen = [&](const char* name, const char* title) {
    MenuSpec m;
    m.name = name;
    m.back = Colour{0.05f, 0.07f, 0.1f, 1};
    m.on_esc = std::string("close ") + name;
    m.items.push_back(label(title, 20, 8, 200, 24, 0.45f));
    m.items.push_back(button("back", "@MENU_BACK", std::string("close ") + name, 20, 420, 160, 36));
    return m;
  };
  {
    // The private match's own commands: mode, limits, bots, the start and opening a relay lobby.
    MenuSpec pm = screen("private_match", "@MENU_PRIVATE_MATCH");
    static constexpr std::pair<const char*, const char*> kLobbyRows[] = {
        {"Next Mode", "uiScript lobbyNext mode"},     {"Next Time Limit", "uiScript lobbyNext time"},
        {"Add Friendly Bot", "uiScript lobbyAdd 0"},  {"Add Enemy Bot", "uiScript lobbyAdd 1"},
        {"Start Match", "uiScript lobbyStart"},       {"Invite Friends", "uiScript lobbyInvite"}};
    float y = 170;
    for (auto [text, action] : kLobbyRows) {
      pm.items.push_back(button("", text, action, 440, y, 180, 30));
      y += 36;
    }
    out.push_back(pm);
  }
  {
    // The profile menu: a name field and the profile commands.
    MenuSpec profiles = screen("player_profile", "@MENU_PLAYER_PROFILE");
    ItemSpec name = setting("@MENU_PLAYER_NAME", 4, "ui_playerprofilenamenew", 80);
    name.name = "createprofile";
    name.max_chars = 16;
    profiles.items.push_back(name);
    profiles.items.push_back(button("", "Create Profile", "uiScript createplayerprofile", 60, 130, 240, 36));
    profiles.items.push_back(button("", "Default Profile", "uiScript loadprofile", 60, 176, 240, 36));
    out.push_back(profiles);
    // The popups the profile menus open: a new profile's name typed and
    // created, and the question before the selected profile is deleted.
    MenuSpec create = boxed_menu("profile_create_popmenu", 170, 170, 300, 140, Colour{0.1f, 0.1f, 0.12f, 0.95f},
                                 "close profile_create_popmenu");
    create.items.push_back(label("@MENU_NEW_PROFILE", 180, 180, 280, 30, 0.4f));
    ItemSpec field = setting("@MENU_PLAYER_NAME", 4, "ui_playerprofilenamenew", 220);
    field.name = "createprofile";
    field.x = 180;
    field.w = 280;
    field.max_chars = 16;
    create.items.push_back(field);
    create.items.push_back(button("create", "@MENU_CREATE",
                                  "uiScript createplayerprofile ; close profile_create_popmenu", 190, 262, 120, 30));
    create.items.push_back(button("cancel", "@MENU_CANCEL", "close profile_create_popmenu", 330, 262, 120, 30));
    out.push_back(std::move(create));
    out.push_back(question_popup("profile_del_sure_popmenu", "@MENU_DELETE_PROFILE_QUESTION",
                                 "uiScript deleteplayerprofile ; close profile_del_sure_popmenu"));
  }
  out.push_back(challenges_template());
  // The base game's server browser, which the new style shows as the Find Match page.
  out.push_back(screen("pc_join_unranked", "SERVER BROWSER"));
  // The base game's options, as it lays them out: the two menus the home
  // screen's Options and Controls open, each a column of its pages' buttons
  // on the left (with the reset button and Back), and the pages, each with a
  // title, the same column, Back and a column of highlighted rows (the
  // graphics page also its warning line), which the program replaces by the
  // settings' own rows.
  struct Side {
    const char *text, *action;
  };
  static constexpr Side kOptionsSide[] = {{"@MENU_GRAPHICS", "open options_graphics"},
                                          {"@MENU_TEXTURE_SETTINGS", "open options_graphics_texture"},
                                          {"@MENU_SOUND", "open options_sound"},
                                          {"@MENU_GAME_OPTIONS", "open options_game"},
                                          {"@MENU_VOICECHAT", "open options_voice"},
                                          {"@MENU_RESET_SYSTEM_DEFAULTS", ""}};
  static constexpr Side kControlsSide[] = {{"@MENU_LOOK", "open options_look"},
                                           {"@MENU_MOVE", "open options_move"},
                                           {"@MENU_SHOOT", "open options_shoot"},
                                           {"@MENU_INTERACT", "open options_misc"},
                                           {"@MENU_MULTIPLAYER_CONTROLS", "open controls_multi"},
                                           {"@MENU_SET_DEFAULT_CONTROLS", ""}};
  const auto side_column = [](MenuSpec& m, std::span<const Side> rows) {
    float y = 80;
    for (const Side& row : rows) {
      ItemSpec b = button("", "", row.action, -310, y, 200, 26);
      b.horz = 2;
      b.text_exp = row.text;
      m.items.push_back(b);
      y += 30;
    }
  };
  for (const auto& [name, title, side] :
       {std::tuple{"main_options", "@MENU_OPTIONS", std::span<const Side>(kOptionsSide)},
        {"main_controls", "@MENU_CONTROLS", std::span<const Side>(kControlsSide)}}) {
    MenuSpec m = screen(name, title);
    side_column(m, side);
    out.push_back(std::move(m));
  }
  static constexpr std::tuple<const char*, const char*, bool> kOptionMenus[] = {
      {"options_graphics", "@MENU_GRAPHICS", false}, {"options_graphics_texture", "TEXTURES", false},
      {"options_sound", "SOUND", false},             {"options_game", "GAME OPTIONS", false},
      {"options_voice", "VOICE", false},             {"options_look", "LOOK", true},
      {"options_move", "@MENU_MOVEMENT", true},      {"options_shoot", "SHOOT", true},
      {"options_misc", "INTERACT", true},            {"controls_multi", "MULTIPLAYER CONTROLS", true}};
  for (auto [name, title, controls] : kOptionMenus) {
    MenuSpec m = screen(name, title);
    side_column(m, controls ? std::span<const Side>(kControlsSide) : std::span<const Side>(kOptionsSide));
    // Each row: its name on the left and the value item across it, whose
    // value (and a slider's bar after it) stands right of the name.
    for (int row = 0; row < 2; ++row) {
      const float y = 60 + 22.0f * static_cast<float>(row);
      ItemSpec r = button("", "", "", 220, y, 360, 20);
      r.mouse_enter = fmt::format("setLocalVarInt ui_highlight {}", row + 1);
      r.text_scale = 0.3f;
      r.align_x = 200;
      m.items.push_back(r);
      ItemSpec name = label("", 220, y, 190, 20, 0.3f);
      name.text_exp = "Row";
      m.items.push_back(name);
    }
    if (std::string_view(name) == "options_graphics") m.items.push_back(label("@MENU_GRAPHICS_WARNING", 220, 380, 360, 30, 0.3f));
    out.push_back(std::move(m));
  }
  MenuSpec cac = screen("cac_attachments", "@MENU_ATTACHMENTS");
  static constexpr std::pair<const char*, const char*> kChecks[] = {
      {"silencer", "@MENU_SILENCER"}, {"acog", "@MENU_ACOG"}, {"none", "@MENU_NONE"}};
  float y = 80;
  for (auto [key, text] : kChecks) {
    cac.items.push_back(button(key, text,
                               fmt::format("statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 {} 9", key), 60,
                               y, 240, 30));
    cac.items.back().align_x = 24;
    y += 40;
  }
  out.push_back(cac);
  class_menus(out);
}

// A menu drawn as a box over what is open (not full screen), closed by escape as given.
MenuSpec boxed_menu(std::string name, float x, float y, float w, float h, Colour back, std::string on_esc) {
  MenuSpec m;
  m.name = std::move(name);
  m.x = x;
  m.y = y;
  m.w = w;
  m.h = h;
  m.full_screen = false;
  m.back = back;
  m.on_esc = std::move(on_esc);
  return m;
}

// A small popup asking `question`, with Yes (running `yes`) and No (closing it).
MenuSpec question_popup(std::string name, std::string question, std::string yes) {
  MenuSpec m = boxed_menu(name, 170, 170, 300, 140, Colour{0.1f, 0.1f, 0.12f, 0.95f}, "close " + name);
  m.items.push_back(label(std::move(question), 180, 180, 280, 40, 0.4f));
  m.items.push_back(button("yes", "@MENU_YES", std::move(yes), 190, 250, 120, 36));
  m.items.push_back(button("no", "@MENU_NO", "close " + name, 330, 250, 120, 36));
  return m;
}

// The in-match class, team and pause menus, answering with
// scriptMenuResponse: a left-hand column of buttons, one under the other,
// whose escape answers "back", with the match's texts beside it (the game
// type's name and description, the map's name from the maps table and the
// faction's emblem), as the base game lays them out.
void class_team_menus(std::vector<MenuSpec>& out) {
  auto answer = [](std::string_view response) { return fmt::format("\"scriptMenuResponse\" \"{}\"", response); };
  auto panel = [&](const char* name, std::string esc, std::initializer_list<std::array<const char*, 3>> buttons,
                   float first = 120, float step = 40) {
    MenuSpec m;
    m.name = name;
    m.full_screen = false;
    m.back = Colour{0.06f, 0.08f, 0.1f, 0.95f};
    m.on_esc = std::move(esc);
    // The class and pause menus' team buttons and the emblem are shown outside free-for-all ("dm"),
    // which has no teams. Operators: 1 ")", 13 "!=", 16 "(", 31 dvarString.
    const std::vector<ExprPiece> with_teams = {op(16), op(31), str("ui_gametype"), op(1), op(13), str("dm"), op(1)};
    float at = first;
    for (const auto& [item, text, response] : buttons) {
      const std::string action = response[0] == '!' ? std::string(response + 1) : answer(response);
      ItemSpec b = button(item, text, action, -310, at, 200, std::min(32.0f, step - 2));
      b.horz = 2;
      if (std::string_view(response) == "changeteam") b.visible_exp_entries = with_teams;
      m.items.push_back(b);
      at += step;
    }
    // Operators: 1 ")", 5 "+", 12 "==", 13 "!=", 14 "&&", 16 "(", 17 ",", 31 dvarString, 56 tableLookup, 68
    // and 70 the game type's texts.
    ItemSpec game_type = label("", 20, 40, 300, 24, 0.4f);
    game_type.text_exp_entries = {op(16), op(68), op(1), op(1)};
    m.items.push_back(game_type);
    ItemSpec description = label("", 20, 70, 300, 24, 0.3f);
    description.text_exp_entries = {op(16), op(70), op(1), op(1)};
    m.items.push_back(description);
    ItemSpec map = label("", 20, 100, 300, 24, 0.3f);
    map.text_exp_entries = {str("@"), op(5),  op(56), str("mp/mapsTable.csv"), op(17), num(0), op(17), op(31),
                            str("mapname"), op(1), op(17), num(1), op(1)};
    m.items.push_back(map);
    // The player's faction, one item per team shown while the player is on
    // it ("ui_team"), in a mode with teams.
    for (auto [text, team] : {std::pair{"Marines", "marines"}, {"Opfor", "opfor"}}) {
      ItemSpec faction = label(text, 20, 300, 100, 100, 0.3f);
      faction.horz = 1;
      faction.visible_exp_entries = {op(16)};
      for (const ExprPiece& p : with_teams) faction.visible_exp_entries.push_back(p);
      for (const ExprPiece& p : {op(14), op(16), op(31), str("ui_team"), op(1), op(12), str(team), op(1), op(1)})
        faction.visible_exp_entries.push_back(p);
      m.items.push_back(faction);
    }
    out.push_back(std::move(m));
  };
  // The classes below the team button (a pad's stick pushed down lands on
  // one of them): the five default classes, then under their heading the
  // five custom classes, each showing its name.
  panel("changeclass", answer("back"),
        {{"team", "Change Team", "changeteam"}, {"assault", "ASSAULT", "assault_mp,0"},
         {"specops", "SPEC OPS", "specops_mp,0"}, {"heavygunner", "HEAVY GUNNER", "heavygunner_mp,0"},
         {"demolitions", "DEMOLITIONS", "demolitions_mp,0"}, {"sniper", "SNIPER", "sniper_mp,0"}},
        110, 28);
  {
    MenuSpec& cls = out.back();
    ItemSpec heading = label("@MPUI_CUSTOM_CLASSES", -310, 280, 200, 18, 0.3f);
    heading.horz = 2;
    cls.items.push_back(heading);
    for (int n = 1; n <= 5; ++n) {
      ItemSpec b = button(fmt::format("custom{}", n), "", answer(fmt::format("custom{},0", n)), -310,
                          300 + 28.0f * static_cast<float>(n - 1), 200, 26);
      b.horz = 2;
      // Operators: 1 ")", 16 "(", 31 dvarString.
      b.text_exp_entries = {op(16), op(31), str(fmt::format("customclass{}", n)), op(1), op(1)};
      cls.items.push_back(b);
    }
  }
  panel("team_marinesopfor", answer("back"),
        {{"marines", "Marines", "allies"}, {"opfor", "Opfor", "axis"}, {"auto", "Auto-Assign", "autoassign"}});
  // The pause menu opened with Escape (or a split-screen player's Start), as
  // the base game lays it out: class and team, the online-only vote and mute
  // rows, options, ending and leaving the match.
  std::erase_if(out, [](const MenuSpec& m) { return m.name == "class"; });
  panel("class", "close class",
        {{"resume", "Resume Game", "!close class"},
         {"chooseclass", "@MPUI_CHOOSE_CLASS", "changeclass_marines"},
         {"changeteam", "@MPUI_CHANGE_TEAM", "changeteam"},
         {"callvote", "@MPUI_CALL_VOTE", "!open popup_callvote"},
         {"mute", "@MPUI_MUTE_PLAYERS", "!open muteplayer"},
         {"options", "@MENU_OPTIONS", "!open main_options"},
         {"controls", "@MENU_CONTROLS", "!open main_controls"},
         {"endgame", "@MPUI_END_GAME", "!open popup_endgame"},
         {"leave", "@MENU_LEAVE_GAME", "!open popup_leavegame"}});
  // The question before ending the match (for everyone: the match ends, its
  // final board and summary follow), and the one before leaving it.
  out.push_back(question_popup("popup_endgame", "@MPUI_END_GAME_QUESTION", "\"exec\" \"endround\" ; "));
  out.push_back(question_popup("popup_leavegame", "@MENU_LEAVE_GAME_QUESTION", "\"exec\" \"disconnect\" ; "));
}

// The guns' attribute bars, as the base game's attribute table gives them:
// a row per gun (its stats-table index (0), its reference name (1), then
// accuracy, damage, range, fire rate and mobility (2 to 6) in percent), and
// a row per gun and attachment the challenges award ("<gun>_<attachment>")
// with the values the attachment changes (0 leaves the gun's).
struct AttributeRow {
  const char *key, *name;
  int accuracy, damage, range, fire_rate, mobility;
};
constexpr AttributeRow kAttributeRows[] = {
    {"60", "ak47", 60, 70, 65, 70, 70},          {"61", "m16", 75, 60, 75, 55, 70},
    {"62", "beretta", 45, 45, 25, 60, 100},      {"63", "rpg", 20, 100, 60, 10, 60},
    {"64", "sample_sniper", 85, 95, 100, 15, 45}, {"", "ak47_acog", 70, 0, 75, 0, 0},
    {"", "ak47_silencer", 0, 0, 50, 0, 0},       {"", "m16_acog", 85, 0, 85, 0, 0},
    {"", "m16_silencer", 0, 0, 60, 0, 0},        {"", "beretta_silencer", 0, 0, 15, 0, 0}};

std::vector<std::string> attribute_cells() {
  std::vector<std::string> cells;
  for (const AttributeRow& r : kAttributeRows)
    for (const std::string& c : {std::string(r.key), std::string(r.name), std::to_string(r.accuracy),
                                 std::to_string(r.damage), std::to_string(r.range), std::to_string(r.fire_rate),
                                 std::to_string(r.mobility)})
      cells.push_back(c);
  return cells;
}

// The five attribute bars of the gun the expression `weapon` names, at (x, y)
// with bars up to `length` long, aligned by the codes (horz, vert): a label,
// a track and the bar, whose width is the attribute table's percent of it.
void attribute_bars(std::vector<ItemSpec>& items, const std::vector<ExprPiece>& weapon, float x, float y, float length,
                    std::uint8_t horz, std::uint8_t vert) {
  static constexpr const char* kLabels[] = {"Accuracy", "Damage", "Range", "Fire Rate", "Mobility"};
  for (int i = 0; i < 5; ++i) {
    const float row = y + 18.0f * static_cast<float>(i);
    ItemSpec name = label(kLabels[i], x, row, 70, 14, 0.22f);
    name.align_x = 0;
    ItemSpec track = label("", x + 72, row + 5, length, 5, 0.2f);
    track.back = Colour{1, 1, 1, 0.12f};
    ItemSpec bar = label("", x + 72, row + 5, 0, 5, 0.2f);
    bar.back = Colour{0.45f, 0.85f, 0.35f, 1};
    // Operators: 1 ")", 2 "*", 3 "/", 17 ",", 56 tableLookup; the width is
    // percent x length / 100.
    bar.rect_w_exp_entries = {op(56), str("mp/attributestable.csv"), op(17), num(1), op(17)};
    for (const ExprPiece& p : weapon) bar.rect_w_exp_entries.push_back(p);
    for (const ExprPiece& p : {op(17), num(2 + i), op(1), op(2), num(static_cast<std::int32_t>(length)), op(3), num(100)})
      bar.rect_w_exp_entries.push_back(p);
    for (ItemSpec* it : {&name, &track, &bar}) {
      it->horz = horz;
      it->vert = vert;
      items.push_back(*it);
    }
  }
}

// Create a Class, as the base game lays it out: the class list (a button per
// custom class, showing its name, opening its menu), each class's menu (its
// stats named in its open script: the class's rows on the left, from height
// 34 down, a caption and a right-hand panel, so it is also the frame the
// supply screens and the classic lobby are built on) and the class's popups:
// the primary weapon's groups and each group's guns, the secondary weapon,
// three perks, the special grenade and the name. A popup is a frame of rows
// that set the list's highlight and write the class's stat from the stats
// table, and a Back button. The first class is left out where the lobby
// must stay the sample's own (it would be built on that class's menu); the
// optional games' templates come with `templates`.
void create_a_class_menus(std::vector<MenuSpec>& out, bool first_class, bool templates) {
  static constexpr std::array<const char*, 5> kClasses = {"assault", "specops", "heavygunner", "demolitions", "sniper"};
  // Operators: 1 ")", 16 "(", 31 dvarString.
  const auto class_name = [](std::size_t k) {
    return std::vector<ExprPiece>{op(16), op(31), str(fmt::format("customclass{}", k + 1)), op(1), op(1)};
  };
  MenuSpec list;
  list.name = "pc_cac_popup";
  list.back = Colour{0.05f, 0.07f, 0.1f, 1};
  list.on_esc = "close pc_cac_popup";
  list.items.push_back(label("@MPUI_CREATE_A_CLASS_CAP", 60, 40, 300, 30, 0.45f));
  for (std::size_t k = first_class ? 0 : 1; k < kClasses.size(); ++k) {
    ItemSpec row = button("", "", fmt::format("\"open\" \"menu_cac_{}\"", kClasses[k]), 60,
                          80 + 36.0f * static_cast<float>(k), 240, 30);
    row.text_exp_entries = class_name(k);
    list.items.push_back(row);
  }
  list.items.push_back(button("back", "@MENU_BACK", "close pc_cac_popup", 60, 420, 160, 36));
  out.push_back(list);

  // A popup of `rows` (shown text, what choosing it does, the list's highlight setting's value).
  struct Row {
    std::string text, action, highlight;
  };
  const auto popup = [&](std::string name, std::string title, std::string setting, const std::vector<Row>& rows) {
    // A weapon list is a screen of its own, as the base game's are, with the
    // highlighted weapon's picture beside its rows (a small box would be
    // drawn as a dialog, which shows no picture).
    const bool weapons = setting == "ui_primary_highlighted";
    MenuSpec m = boxed_menu(name, 120, 60, 240, 80 + 20.0f * static_cast<float>(std::max<std::size_t>(rows.size(), 3)),
                            Colour{0.06f, 0.08f, 0.1f, 0.95f}, "close self");
    if (weapons) m.full_screen = true;
    m.items.push_back(label(title, 130, 66, 200, 24, 0.3f));
    ItemSpec frame = label("", 124, 95, 220, 10 + 20.0f * static_cast<float>(rows.size()), 0.3f);
    frame.back = Colour{0.1f, 0.12f, 0.16f, 0.9f};
    m.items.push_back(frame);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ItemSpec row = button("", "", rows[i].action, 130, 100 + 20.0f * static_cast<float>(i), 200, 20);
      row.text_exp = rows[i].text;
      row.text_scale = 0.3f;
      row.focus = fmt::format("\"setLocalVarInt\" \"ui_highlight\" {} ; ", i + 1);
      if (!setting.empty() && !rows[i].highlight.empty())
        row.focus += fmt::format("\"execnow\" \"set {} {}\" ; ", setting, rows[i].highlight);
      m.items.push_back(row);
    }
    ItemSpec back = button("", "@MENU_BACK", "close self", 130, 110 + 20.0f * static_cast<float>(rows.size()), 200, 24);
    back.text_scale = 0.3f;
    m.items.push_back(back);
    if (weapons) {
      // The picture of the weapon under the pointer: the stats table's picture
      // column of the highlighted weapon, as the base game's weapon lists show it.
      ItemSpec picture = label("", 370, 80, 240, 140, 0.3f);
      picture.material_exp_entries = {op(56),  str("mp/statstable.csv"), op(17), num(4), op(17), op(31),
                                      str("ui_primary_highlighted"), op(1), op(17), num(6), op(1)};
      m.items.push_back(picture);
      // Its attribute bars under the picture. Operators: 1 ")", 31 dvarString.
      attribute_bars(m.items, {op(31), str("ui_primary_highlighted"), op(1)}, 370, 230, 160, 0, 0);
    }
    out.push_back(std::move(m));
  };
  // A row that writes the class's stat `stat` with the stats table's index of `item`, and closes the popup.
  const auto pick = [](std::string text, std::int32_t stat, std::string_view item) {
    return Row{std::move(text),
               fmt::format("\"statsetusingtable\" ( \"{}\" , \"tablelookup\" ( \"mp/statstable.csv\" , 4 , \"{}\" , 0 ) ) ; "
                           "\"close\" \"self\" ;",
                           stat, item),
               std::string(item)};
  };

  for (std::size_t k = first_class ? 0 : 1; k < kClasses.size(); ++k) {
    const std::string p = kClasses[k];
    const std::int32_t base = 200 + 10 * static_cast<std::int32_t>(k);
    MenuSpec cls;
    cls.name = "menu_cac_" + p;
    cls.back = Colour{0.05f, 0.07f, 0.1f, 1};
    cls.on_esc = "close menu_cac_" + p;
    cls.on_open = fmt::format("statGetInDvar {} ui_cac_base", base);
    cls.items.push_back(label("@MPUI_CREATE_A_CLASS_CAP", 20, 4, 300, 26, 0.45f));
    ItemSpec band = label("", 0, 34, 220, 20, 0.3f);
    band.back = Colour{0.12f, 0.15f, 0.2f, 0.9f};
    band.horz = 1;
    band.vert = 1;
    cls.items.push_back(band);
    const std::pair<const char*, std::string> kRows[] = {
        {"Primary Weapon", fmt::format("\"open\" \"{}_popup_cac_primary\"", p)},
        {"Secondary Weapon", fmt::format("\"open\" \"{}_popup_cac_secondary\"", p)},
        {"Perk 1", fmt::format("\"open\" \"{}_popup_cac_perk1\"", p)},
        {"Perk 2", fmt::format("\"open\" \"{}_popup_cac_perk2\"", p)},
        {"Perk 3", fmt::format("\"open\" \"{}_popup_cac_perk3\"", p)},
        {"Special Grenade", fmt::format("\"open\" \"{}_popup_cac_extra\"", p)},
        {"Rename", fmt::format("\"open\" \"{}_popup_rename\"", p)},
        {"Back", "\"close\" \"self\""}};
    float y = 34;
    for (const auto& [text, action] : kRows) {
      ItemSpec row = button("", text, action, 10, y, 210, 20);
      row.horz = 1;
      row.vert = 1;
      row.text_scale = 0.3f;
      cls.items.push_back(row);
      y += 24;
    }
    ItemSpec panel = label("", -354, 34, 278, 358, 0.3f);
    panel.back = Colour{0.03f, 0.04f, 0.06f, 0.85f};
    panel.horz = 3;
    panel.vert = 1;
    cls.items.push_back(panel);
    // The class's primary gun (its stat's stats-table row, the reference
    // name in column 4) named and its attribute bars, in the panel.
    // Operators: 1 ")", 17 ",", 32 stat, 56 tableLookup.
    const std::vector<ExprPiece> primary = {op(56), str("mp/statstable.csv"), op(17), num(0), op(17), op(32),
                                            num(base + 1), op(1),  op(17), num(4), op(1)};
    ItemSpec primary_label = label("@MPUI_PRIMARY_WEAPON", -344, 250, 258, 16, 0.25f);
    primary_label.align_x = 0;
    primary_label.horz = 3;
    primary_label.vert = 1;
    cls.items.push_back(primary_label);
    attribute_bars(cls.items, primary, -344, 270, 180, 3, 1);
    out.push_back(cls);

    popup(p + "_popup_cac_primary", "@MPUI_PRIMARY_WEAPON", "",
          {{"@MPUI_ASSAULT_RIFLES", fmt::format("\"close\" \"self\" ; \"open\" \"{}_popup_cac_assault\" ;", p), ""},
           {"@MPUI_SNIPER_RIFLES", fmt::format("\"close\" \"self\" ; \"open\" \"{}_popup_cac_sniper\" ;", p), ""}});
    popup(p + "_popup_cac_assault", "@MPUI_ASSAULT_RIFLES", "ui_primary_highlighted",
          {pick("@WEAPON_AK47", base + 1, "ak47"), pick("@WEAPON_M16", base + 1, "m16")});
    popup(p + "_popup_cac_sniper", "@MPUI_SNIPER_RIFLES", "ui_primary_highlighted",
          {pick("@WEAPON_SAMPLE_SNIPER", base + 1, "sample_sniper")});
    popup(p + "_popup_cac_secondary", "@MPUI_SECONDARY_WEAPON", "ui_sidearm_highlighted",
          {pick("@WEAPON_BERETTA", base + 3, "beretta")});
    popup(p + "_popup_cac_perk1", "@MPUI_PERK1", "ui_perk_highlighted",
          {pick("@PERK_FRAG_X3", base + 5, "specialty_fraggrenade"),
           pick("@PERK_SPECIAL_GRENADES_X3", base + 5, "specialty_specialgrenade"),
           pick("@PERK_RPG_X2", base + 5, "specialty_weapon_rpg")});
    popup(p + "_popup_cac_perk2", "@MPUI_PERK2", "ui_perk_highlighted",
          {pick("@PERK_STOPPING_POWER", base + 6, "specialty_bulletdamage"),
           pick("@PERK_SLEIGHT_OF_HAND", base + 6, "specialty_fastreload")});
    popup(p + "_popup_cac_perk3", "@MPUI_PERK3", "ui_perk_highlighted",
          {pick("@PERK_STEADY_AIM", base + 7, "specialty_bulletaccuracy"),
           pick("@PERK_EXTREME_CONDITIONING", base + 7, "specialty_longersprint")});
    popup(p + "_popup_cac_extra", "@MPUI_SPECIAL_GRENADE", "ui_grenade_highlighted",
          {pick("@WEAPON_FLASH_GRENADE", base + 8, "flash_grenade"),
           pick("@WEAPON_CONCUSSION_GRENADE", base + 8, "concussion_grenade"),
           pick("@WEAPON_SMOKE_GRENADE", base + 8, "smoke_grenade")});
    // The class's name: a field over its setting, typed into as the popup
    // opens and closed by Enter or its button.
    MenuSpec rename =
        boxed_menu(p + "_popup_rename", 170, 170, 300, 140, Colour{0.1f, 0.1f, 0.12f, 0.95f}, "close self");
    // A class not yet renamed shows its name in words, not its text's key.
    rename.on_open = fmt::format("\"execOnDvarStringValue\" \"customclass{0}\" \"@CLASS_SLOT{0}\" "
                                 "\"setfromlocstring customclass{0} @CLASS_SLOT{0}\" ; \"setfocus\" \"customclass{0}\" ;",
                                 k + 1);
    rename.items.push_back(label("@MPUI_RENAME_CLASS", 180, 180, 280, 30, 0.4f));
    ItemSpec field = setting("@MPUI_CLASS_NAME", 4, fmt::format("customclass{}", k + 1), 220);
    field.x = 180;
    field.w = 280;
    field.max_chars = 15;
    field.accept = "close self";
    rename.items.push_back(field);
    rename.items.push_back(button("done", "@MENU_OK", "close self", 260, 262, 120, 30));
    out.push_back(std::move(rename));
  }
  if (!templates) return;
  // The optional games' popups are built on these of the first class: the
  // lists of the groups the sample has no guns of, the camo list and the
  // attachment lists.
  const auto placeholders = [](std::string_view setting) {
    std::vector<Row> rows;
    for (int i = 1; i <= 3; ++i) rows.push_back({"Row", "close self", setting.empty() ? "" : fmt::format("row{}", i)});
    return rows;
  };
  popup("assault_popup_cac_smg", "@MPUI_SUB_MACHINE_GUNS", "ui_primary_highlighted", placeholders("x"));
  popup("assault_popup_cac_camo", "@MPUI_CAMO", "ui_camo_highlighted", placeholders("x"));
  popup("assault_attachment_popup_smg", "@MENU_ATTACHMENTS", "ui_attachment_highlighted", placeholders("x"));
  popup("assault_attachment_popup_assault", "@MENU_ATTACHMENTS", "ui_attachment_highlighted", placeholders("x"));
}

std::vector<MenuSpec> menus(bool match_menus, bool supply_menus, bool cac_menus = false) {
  std::vector<MenuSpec> out;
  MenuSpec main;
  main.name = "main";
  main.back = rgb(kMainBackground);
  main.sound = kUiMusic;
  main.items.push_back(label("@MENU_TITLE", 60, 60, 520, 60, 0.8f));
  {
    ItemSpec bar = label("", 60, 124, 520, 4, 0.4f);
    bar.back = Colour{1.0f, 0.62f, 0.2f, 1};
    main.items.push_back(bar);
  }
  const auto& r = kMainStartRect;
  main.items.push_back(button("start", "@MENU_START_MATCH", "uiScript startserver", r[0], r[1], r[2], r[3]));
  main.items.push_back(button("options", "@MENU_OPTIONS", "open options", r[0], r[1] + 50, r[2], r[3]));
  main.items.push_back(button("quit", "@MENU_QUIT", "open popmenu_quit", r[0], r[1] + 100, r[2], r[3]));
  // As in the base game, the main menu is the backdrop and opens its button list over itself.
  main.on_open = "open main_text";
  out.push_back(main);

  // The base game's button list of the main menu, which the new style shows as its home screen:
  // a server of one's own, the server browser, the class editor, the rank page, the profiles
  // and the options. The menus add the headquarters, the supply drops and the characters.
  MenuSpec text;
  text.name = "main_text";
  text.back = rgb(kMainBackground);
  text.on_esc = "open popmenu_quit";
  {
    static constexpr std::pair<const char*, const char*> kRows[] = {
        {"Start New Server", "\"createserver\""}, {"Join Game", "open pc_join_unranked"},
        {"Create a Class", "open pc_cac_popup"},   {"Rank & Challenges", "open menu_challenges"},
        {"Select Profile", "open player_profile"}, {"Options", "open main_options"},
        {"Controls", "open main_controls"},       {"Quit", "open popmenu_quit"}};
    // A left-hand column of rows 24 units apart, as in the base game: the added rows are
    // copies of the server row (headquarters) and of the row at height 250 (supply).
    float y = 178;
    for (auto [label, action] : kRows) {
      ItemSpec row = button("", label, action, 20, y, 200, 20);
      row.horz = 1;
      row.vert = 1;
      row.text_scale = 0.3f;
      text.items.push_back(row);
      y += 24;
    }
  }
  out.push_back(text);

  MenuSpec options;
  options.name = "options";
  options.back = Colour{0.06f, 0.08f, 0.12f, 1};
  options.on_esc = "close options";
  options.items.push_back(label("@MENU_OPTIONS", 60, 40, 520, 50, 0.6f));
  {
    // A slider's bar starts 46 units right of its text offset: the item shows
    // only its value there, and the row's label is a text of its own, drawn
    // over the row's background and never taking the focus.
    ItemSpec slider = setting("", 10, "sensitivity", 110);
    slider.align_x = 300;
    options.items.push_back(slider);
    options.items.push_back(label("@MENU_SENSITIVITY", 60, 110, 520, 30, 0.35f));
  }
  options.items.push_back(setting("@MENU_INVERT_MOUSE", 11, "m_invert", 150));
  {
    ItemSpec filter = setting("@MENU_TEXTURE_FILTER", 12, "r_texfilter", 190);
    filter.choices = {{"Bilinear", "bilinear"}, {"Trilinear", "trilinear"}, {"Anisotropic", "16"}};
    options.items.push_back(filter);
  }
  {
    ItemSpec name = setting("@MENU_PLAYER_NAME", 4, "tarnwick_player_name", 230);
    name.max_chars = 16;
    options.items.push_back(name);
  }
  options.items.push_back(setting("@MENU_FORWARD", 14, "bind_forward", 270));
  options.items.push_back(button("back", "@MENU_BACK", "close options", 60, 400, 160, 36));
  out.push_back(options);

  out.push_back(question_popup("popmenu_quit", "@MENU_QUIT_QUESTION", "uiScript quit"));

  MenuSpec error =
      boxed_menu("error_popmenu", 120, 160, 400, 160, Colour{0.25f, 0.08f, 0.08f, 0.95f}, "close error_popmenu");
  {
    ItemSpec msg = label("", 130, 170, 380, 60, 0.3f);
    msg.type = 13;
    msg.dvar = "com_errormessage";
    msg.static_flags = 0x100000 | 0x800000;  // a decoration, wrapped
    error.items.push_back(msg);
  }
  error.items.push_back(button("ok", "@MENU_OK", "close error_popmenu", 260, 270, 120, 36));
  out.push_back(error);

  // The in-match pause menu a split-screen player opens with Start or Escape.
  MenuSpec pause = boxed_menu("class", 220, 180, 200, 120, Colour{0.1f, 0.1f, 0.12f, 0.9f}, "close class");
  pause.items.push_back(button("resume", "RESUME", "close class", 240, 200, 160, 36));
  pause.items.push_back(button("leave", "LEAVE", "close class", 240, 250, 160, 36));
  out.push_back(pause);
  panel_menus(out);
  if (match_menus) class_team_menus(out);
  create_a_class_menus(out, supply_menus || cac_menus, cac_menus);
  return out;
}

}  // namespace

std::vector<std::uint8_t> ui_code_post_gfx_zone_image() {
  tw::ZoneWriter w;
  w.script_strings({});
  auto slots = w.asset_list({{4}, {4}, {4}, {4}, {4}, {4}, {4}, {4}, {19}, {7}, {7}, {7}});
  tw::write_material(w, ui_material("white", "$white", 1, 1));
  tw::write_material(w, ui_material("ui_cursor", kCursorImage, 32, 32));
  tw::write_material(w, ui_material("loadscreen_mp_drillyard", kLoadImage, 64, 64));
  tw::write_material(w, ui_material(kUiFontName, kFontImage, kAtlasSize, kAtlasSize));
  tw::write_material(w, ui_material("hud_checkbox_checked", kCheckedImage, 16, 16));
  tw::write_material(w, ui_material("hud_checkbox_clear", kClearImage, 16, 16));
  tw::write_material(w, ui_material("compass_map_mp_warren", kWarrenMapImage, 80, 80));
  tw::write_material(w, ui_material("compass_map_mp_drillyard", kYardMapImage, 64, 64));
  const Atlas& atlas = font_atlas();
  std::vector<tw::GenStruct> glyphs;
  for (const GlyphRec& g : atlas.glyphs) {
    tw::GenStruct s("Glyph");
    s.u16("letter", g.letter).u8("x0", static_cast<std::uint8_t>(g.x0)).u8("y0", static_cast<std::uint8_t>(g.y0));
    s.u8("dx", g.dx).u8("pixelWidth", g.w).u8("pixelHeight", g.h);
    s.f32("s0", g.s0).f32("t0", g.t0).f32("s1", g.s1).f32("t1", g.t1);
    glyphs.push_back(std::move(s));
  }
  tw::GenStruct font("Font_s");
  font.text("fontName", kUiFontName).i32("pixelHeight", static_cast<std::int32_t>(kUiFontPixelHeight));
  font.i32("glyphCount", static_cast<std::int32_t>(glyphs.size()));
  font.u32("material", tw::ref(slots[3]));
  font.point("glyphs", tw::GenData::of_structs(std::move(glyphs)));
  tw::write_generic_asset(w, {19, font});
  tw::write_generic_asset(w, {7, tone_alias("mouse_click", 1400, 0.05f, false)});
  tw::write_generic_asset(w, {7, tone_alias("mouse_over", 900, 0.03f, false)});
  tw::write_generic_asset(w, {7, tone_alias(kUiMusic, 220, 2.0f, true)});
  return w.image();
}

std::vector<std::uint8_t> ui_localized_zone_image() {
  static const std::pair<const char*, const char*> kTexts[] = {
      {"MENU_TITLE", "TARNWICK"},
      {"MENU_START_MATCH", "Start Match"},
      {"MENU_OPTIONS", "Options"},
      {"MENU_QUIT", "Quit"},
      {"MENU_QUIT_QUESTION", "Quit the game?"},
      {"MENU_YES", "Yes"},
      {"MENU_NO", "No"},
      {"MENU_OK", "OK"},
      {"MPUI_CHOOSE_CLASS", "Choose Class"},
      {"MPUI_CHANGE_TEAM", "Change Team"},
      {"MPUI_CALL_VOTE", "Call Vote"},
      {"MPUI_MUTE_PLAYERS", "Mute Players"},
      {"MPUI_END_GAME", "End Game"},
      {"MENU_LEAVE_GAME", "Leave Game"},
      {"MENU_LEAVE_GAME_QUESTION", "Leave this match?"},
      {"MPUI_END_GAME_QUESTION", "End the match for everyone?"},
      {"MENU_BACK", "Back"},
      {"MENU_ON", "On"},
      {"MENU_OFF", "Off"},
      {"MENU_SENSITIVITY", "Mouse Sensitivity"},
      {"MENU_INVERT_MOUSE", "Invert Mouse"},
      {"MENU_TEXTURE_FILTER", "Texture Filter"},
      {"MENU_PLAYER_NAME", "Player Name"},
      {"MENU_NEW_PROFILE", "New Profile"},
      {"MENU_CREATE", "Create"},
      {"MENU_CANCEL", "Cancel"},
      {"MENU_DELETE_PROFILE_QUESTION", "Delete this profile?"},
      {"MENU_FORWARD", "Move Forward"},
      {"MENU_PRIVATE_MATCH", "PRIVATE MATCH"},
      {"MENU_ATTACHMENTS", "ATTACHMENTS"},
      {"MENU_SILENCER", "Silencer"},
      {"MENU_ACOG", "ACOG Scope"},
      {"MENU_NONE", "None"},
      {"MPUI_WAR", "Team Deathmatch"},
      {"MPUI_WAR_DESC", "Kill players on the other team."},
      {"MPUI_DM", "Free-for-all"},
      {"MPUI_DM_DESC", "Kill every other player."},
      {"MPUI_DOM", "Domination"},
      {"MPUI_DOM_DESC", "Capture and hold the flags."},
      {"MPUI_SD", "Search and Destroy"},
      {"MPUI_SD_DESC", "Plant the bomb or defend the sites."},
      {"MPUI_KOTH", "Headquarters"},
      {"MPUI_KOTH_DESC", "Capture and hold the headquarters."},
      {"MPUI_SAB", "Sabotage"},
      {"MPUI_SAB_DESC", "Carry the bomb to the enemy's target."},
      {"RANK_PROMOTED", "Promoted!"},
      {"CHALLENGE_COMPLETED", "Challenge Completed!"},
      {"RANK_PVT1", "Private"},
      {"RANK_PVT2", "Private First Class"},
      {"RANK_PVT3", "Lance Corporal"},
      {"RANK_CPL1", "Corporal"},
      {"CH_RIVAL", "Rival"},
      {"CH_RIVAL_DESC", "Kill the same enemy 5 times."},
      {"CH_MARKSMAN", "Marksman"},
      {"CH_EXPERT", "Expert"},
      {"WEAPON_AK47", "AK-47"},
      {"WEAPON_M16", "M16A4"},
      {"WEAPON_BERETTA", "M9"},
      {"WEAPON_RPG", "RPG-7"},
      {"PERK_STOPPING_POWER", "Stopping Power"},
      {"MENU_GRAPHICS", "GRAPHICS"},
      {"MENU_CONTROLS", "Controls"},
      {"MENU_TEXTURE_SETTINGS", "Texture Settings"},
      {"MENU_SOUND", "Sound"},
      {"MENU_GAME_OPTIONS", "Game Options"},
      {"MENU_VOICECHAT", "Voice Chat"},
      {"MENU_RESET_SYSTEM_DEFAULTS", "Reset System Defaults"},
      {"MENU_LOOK", "Look"},
      {"MENU_MOVE", "Move"},
      {"MENU_SHOOT", "Shoot"},
      {"MENU_INTERACT", "Interact"},
      {"MENU_MULTIPLAYER_CONTROLS", "Multiplayer Controls"},
      {"MENU_SET_DEFAULT_CONTROLS", "Set Default Controls"},
      {"MENU_GRAPHICS_WARNING", "Some changes show from the next match."},
      {"MENU_MOVEMENT", "MOVEMENT"},
      {"MENU_PLAYER_PROFILE", "PLAYER PROFILE"},
      {"MPUI_CREATE_A_CLASS_CAP", "CREATE A CLASS"},
      // The default classes' names.
      {"CLASS_CLASS1", "Assault"},
      {"CLASS_CLASS2", "Spec Ops"},
      {"CLASS_CLASS3", "Heavy Gunner"},
      {"CLASS_CLASS4", "Demolitions"},
      {"CLASS_CLASS5", "Sniper"},
      // The custom classes' names until the player renames them.
      {"CLASS_SLOT1", "Custom Class 1"},
      {"CLASS_SLOT2", "Custom Class 2"},
      {"CLASS_SLOT3", "Custom Class 3"},
      {"CLASS_SLOT4", "Custom Class 4"},
      {"CLASS_SLOT5", "Custom Class 5"},
      {"MPUI_CUSTOM_CLASSES", "Custom Classes"},
      {"MPUI_PRIMARY_WEAPON", "Primary Weapon"},
      {"MPUI_SECONDARY_WEAPON", "Secondary Weapon"},
      {"MPUI_ASSAULT_RIFLES", "Assault Rifles"},
      {"MPUI_SNIPER_RIFLES", "Sniper Rifles"},
      {"MPUI_PERK1", "Perk 1"},
      {"MPUI_PERK2", "Perk 2"},
      {"MPUI_PERK3", "Perk 3"},
      {"MPUI_SPECIAL_GRENADE", "Special Grenade"},
      {"MPUI_RENAME_CLASS", "Rename Class"},
      {"MPUI_CLASS_NAME", "Name"},
      {"MPUI_CAMO", "Camo"},
      {"WEAPON_SAMPLE_SNIPER", "Sample Sniper"},
      {"WEAPON_FLASH_GRENADE", "Flashbang"},
      {"WEAPON_CONCUSSION_GRENADE", "Stun Grenade"},
      {"WEAPON_SMOKE_GRENADE", "Smoke Grenade"},
      {"PERK_FRAG_X3", "Frag x 3"},
      {"PERK_SPECIAL_GRENADES_X3", "Special Grenades x 3"},
      {"PERK_RPG_X2", "RPG-7 x 2"},
      {"PERK_SLEIGHT_OF_HAND", "Sleight of Hand"},
      {"PERK_STEADY_AIM", "Steady Aim"},
      {"PERK_EXTREME_CONDITIONING", "Extreme Conditioning"},
      // The display names the sample weapons' files give ("WEAPON_" and the weapon's name).
      {"WEAPON_AK47_MP", "AK-47"},
      {"WEAPON_M16_MP", "M16A4"},
      {"WEAPON_BERETTA_MP", "M9"},
      {"WEAPON_RPG_MP", "RPG-7"},
      {"WEAPON_C4_MP", "C4"},
      {"WEAPON_FRAG_GRENADE_MP", "Frag Grenade"},
      {"WEAPON_SMOKE_GRENADE_MP", "Smoke Grenade"},
      {"WEAPON_FLASH_GRENADE_MP", "Flash Grenade"},
      {"WEAPON_CONCUSSION_GRENADE_MP", "Stun Grenade"},
      {"WEAPON_SAMPLE_SNIPER_MP", "Sample Sniper"},
      {"WEAPON_RADAR_MP", "UAV"},
      {"WEAPON_HELICOPTER_MP", "Attack Helicopter"},
      {"WEAPON_AIRSTRIKE_MP", "Airstrike"},
      // The maps' names as the match summary and the lobby name them.
      {"MPUI_DRILLYARD", "Drill Yard"},
      {"MPUI_SALTMARSH", "Saltmarsh"},
      {"MPUI_IRONYARD", "Iron Yard"},
      {"MPUI_WARREN", "Warren"},
      {"MPUI_OPENFIELD", "Open Field"},
  };
  tw::ZoneWriter w;
  w.script_strings({});
  w.asset_list(std::vector<tw::AssetEntry>(std::size(kTexts), tw::AssetEntry{22}));
  for (const auto& [key, text] : kTexts) tw::write_localize_entry(w, key, text);
  return w.image();
}

static std::vector<std::uint8_t> ui_mp_zone_image_of(bool match_menus, bool supply_menus = false,
                                                     bool cac_menus = false) {
  const auto specs = menus(match_menus, supply_menus, cac_menus);
  tw::ZoneWriter w;
  w.script_strings({});
  std::vector<tw::AssetEntry> entries(specs.size(), tw::AssetEntry{21});
  for (int t = 0; t < (match_menus ? 7 : 5); ++t) entries.push_back({32});  // the string tables below
  w.asset_list(entries);
  for (const auto& m : specs) tw::write_generic_asset(w, {21, menu(m)});
  // The rank table: id (0), XP from (2), title key (5), icon (6, none here), XP to (7),
  // the weapon (8) and perk (9) it unlocks, challenges opened (10) and displayed level (14).
  std::vector<std::string> ranks;
  for (auto [id, from, key, to, weapon, perk, opens, level] :
       {std::tuple{"0", "0", "RANK_PVT1", "30", "", "", "tier_1_rival;tier_1_marksman;tier_1_expert", "1"},
        {"1", "30", "RANK_PVT2", "120", "ak47", "", "", "2"},
        {"2", "120", "RANK_PVT3", "270", "", "specialty_bulletdamage", "", "3"},
        {"3", "270", "RANK_CPL1", "270", "", "", "", "4"}})
    for (const char* c : {id, "", from, "", "", key, "", to, weapon, perk, opens, "", "", "", level, ""})
      ranks.push_back(c);
  tw::write_string_table(w, "mp/rankTable.csv", 16, ranks);
  // The first tier's challenges: the fifth kill of the same enemy (25 XP),
  // then each base gun's marksman (25 kills with it, which earns an
  // attachment) and expert challenge (25 headshots with it): state stat (2),
  // progress stat (3), target (4), tier count (6), name (7), title key (8),
  // XP (10), description key (11), reward (13) and the group the rank table
  // opens (14).
  std::vector<std::string> challenge = {"0",  "", "3100",   "3101", "1",  "", "1",  "ch_rival",
                                        "CH_RIVAL", "", "25", "CH_RIVAL_DESC", "", "", "rival"};
  int gun_stat = 3110;
  for (auto [gun, reward] : {std::pair{"ak47", "acog"}, {"m16", "acog"}, {"beretta", "silencer"}, {"sample_sniper", ""}})
    for (auto [kind, key, with_reward] :
         {std::tuple{"marksman", "CH_MARKSMAN", true}, {"expert", "CH_EXPERT", false}}) {
      const std::string state = std::to_string(gun_stat++), progress = std::to_string(gun_stat++);
      const std::string prize = with_reward && *reward ? fmt::format("{} {}", gun, reward) : std::string();
      for (const std::string& c : {std::string("0"), std::string(), state, progress, std::string("25"), std::string(),
                                   std::string("1"), fmt::format("ch_{}_{}", kind, gun), std::string(key),
                                   std::string(), std::string("50"), std::string(), std::string(), prize,
                                   std::string(kind)})
        challenge.push_back(c);
    }
  tw::write_string_table(w, "mp/challengeTable_tier1.csv", 15, challenge);
  // The attachment table's columns the check items read: key (4), row (9) and bit (10).
  std::vector<std::string> cells;
  for (auto [key, row, bit] : {std::tuple{"none", "0", "0"}, {"acog", "1", "2"}, {"silencer", "3", "8"}})
    for (const char* c : {"", "", "", "", key, "", "", "", "", row, bit}) cells.push_back(c);
  tw::write_string_table(w, "mp/attachmenttable.csv", 11, cells);
  // The stats table's item rows the combat record, the mastery camos and the unlocks read:
  // index (0), unlock stat (1), group (2), name key (3) and reference name (4).
  // The guns, the special grenades and the perks a class can hold.
  std::vector<std::string> weapons;
  for (auto [index, stat, group, key, name] :
       {std::tuple{"60", "3060", "weapon_assault", "WEAPON_AK47", "ak47"}, {"61", "3061", "weapon_assault", "WEAPON_M16", "m16"},
        {"62", "3062", "weapon_pistol", "WEAPON_BERETTA", "beretta"}, {"63", "3063", "weapon_projectile", "WEAPON_RPG", "rpg"},
        {"64", "3064", "weapon_sniper", "WEAPON_SAMPLE_SNIPER", "sample_sniper"},
        {"100", "3070", "weapon_grenade", "WEAPON_FLASH_GRENADE", "flash_grenade"},
        {"101", "3071", "weapon_grenade", "WEAPON_CONCUSSION_GRENADE", "concussion_grenade"},
        {"102", "3072", "weapon_grenade", "WEAPON_SMOKE_GRENADE", "smoke_grenade"},
        {"150", "150", "specialty", "PERK_STOPPING_POWER", "specialty_bulletdamage"},
        {"151", "151", "specialty", "PERK_FRAG_X3", "specialty_fraggrenade"},
        {"152", "152", "specialty", "PERK_SPECIAL_GRENADES_X3", "specialty_specialgrenade"},
        {"153", "153", "specialty", "PERK_RPG_X2", "specialty_weapon_rpg"},
        {"154", "154", "specialty", "PERK_SLEIGHT_OF_HAND", "specialty_fastreload"},
        {"155", "155", "specialty", "PERK_STEADY_AIM", "specialty_bulletaccuracy"},
        {"156", "156", "specialty", "PERK_EXTREME_CONDITIONING", "specialty_longersprint"}})
    for (const char* c : {index, stat, group, key, name, "", "", "", ""}) weapons.push_back(c);
  tw::write_string_table(w, "mp/statstable.csv", 9, weapons);
  tw::write_string_table(w, "mp/attributestable.csv", 7, attribute_cells());
  if (match_menus) {
    // The five default classes the class menu offers, a row per stat (1)
    // with its item (4) and the stats table's index of it (5), which a fresh
    // profile's custom class of the same number starts from: stat 200 + 10
    // class + 1 the primary weapon, + 2 its attachment, + 3 the secondary,
    // + 4 its attachment, + 5 to 7 the perks, + 8 the special grenade.
    struct DefaultClass {
      const char *primary, *perk1, *perk2, *perk3, *grenade;
    };
    const DefaultClass defaults[] = {
        {"m16", "specialty_fraggrenade", "specialty_bulletdamage", "specialty_longersprint", "flash_grenade"},
        {"ak47", "specialty_specialgrenade", "specialty_fastreload", "specialty_bulletaccuracy", "concussion_grenade"},
        {"m16", "specialty_fraggrenade", "specialty_bulletdamage", "specialty_bulletaccuracy", "flash_grenade"},
        {"ak47", "specialty_weapon_rpg", "specialty_fastreload", "specialty_longersprint", "smoke_grenade"},
        {"sample_sniper", "specialty_specialgrenade", "specialty_bulletdamage", "specialty_bulletaccuracy",
         "flash_grenade"}};
    const auto index_of = [&](std::string_view item) -> std::string {
      for (std::size_t i = 0; i + 4 < weapons.size(); i += 9)
        if (weapons[i + 4] == item) return weapons[i];
      return "0";
    };
    std::vector<std::string> classes;
    for (std::size_t k = 0; k < std::size(defaults); ++k) {
      const DefaultClass& d = defaults[k];
      const std::pair<int, const char*> rows[] = {{1, d.primary}, {2, "none"},  {3, "beretta"}, {4, "none"},
                                                  {5, d.perk1},   {6, d.perk2}, {7, d.perk3},   {8, d.grenade}};
      for (const auto& [offset, item] : rows)
        for (const std::string& c : {std::string(), std::to_string(200 + 10 * static_cast<int>(k) + offset),
                                     std::string(), std::string(), std::string(item), index_of(item)})
          classes.push_back(c);
    }
    tw::write_string_table(w, "mp/classtable.csv", 6, classes);
    // The game types' names and description keys the in-match menus show, for every mode the lobby offers.
    tw::write_string_table(w, "mp/gametypesTable.csv", 3,
                           {"war", "MPUI_WAR", "MPUI_WAR_DESC", "dm", "MPUI_DM", "MPUI_DM_DESC", "dom", "MPUI_DOM",
                            "MPUI_DOM_DESC", "sd", "MPUI_SD", "MPUI_SD_DESC", "koth", "MPUI_KOTH", "MPUI_KOTH_DESC",
                            "sab", "MPUI_SAB", "MPUI_SAB_DESC"});
  }
  return w.image();
}

// The single-player menu zone: the campaign's acts ("levels") and a popup of
// missions per act, in the base game's form (the program reads it with its
// test features).
std::vector<std::uint8_t> ui_single_player_zone_image() {
  std::vector<MenuSpec> specs;
  // The campaign's main menu: a new game starts the first mission, the
  // mission choice opens the acts.
  MenuSpec main;
  main.name = "main_text";
  main.back = rgb(kMainBackground);
  main.on_esc = "open popmenu_quit";
  {
    const std::pair<const char*, std::string> kRows[] = {
        {"New Game", fmt::format("\"ui_load_level\" \"{}\"", kCampaignLevelKey)},
        {"Mission Select", "open levels"},
        {"Select Profile", "open player_profile"},
        {"Options", "open main_options"},
        {"Controls", "open main_controls"},
        {"Quit", "open popmenu_quit"}};
    float y = 160;
    for (const auto& [text, action] : kRows) {
      main.items.push_back(button("", text, action, 60, y));
      y += 44;
    }
  }
  specs.push_back(main);
  MenuSpec levels;
  levels.name = "levels";
  levels.back = rgb(kMainBackground);
  levels.on_esc = "close levels";
  levels.items.push_back(label("CAMPAIGN", 60, 60, 520, 60, 0.8f));
  levels.items.push_back(button("act1", "Act I: The Outpost", "open popmenu_act_1", 60, 160));
  levels.items.push_back(button("act2", "Act II: The Relay", "open popmenu_act_2", 60, 204));
  levels.items.push_back(button("back", "Back", "close levels", 60, 400));
  specs.push_back(levels);
  const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> acts[] = {
      {"popmenu_act_1", {{"Outpost", kCampaignLevelKey}, {"Yard", kYardLevelKey}}},
      {"popmenu_act_2", {{"Relay", kRelayLevelKey}}}};
  for (const auto& [name, missions] : acts) {
    MenuSpec act =
        boxed_menu(name, 100, 140, 440, 200, Colour{0.06f, 0.08f, 0.12f, 0.9f}, std::string("close ") + name);
    float y = 180;
    for (const auto& [title, key] : missions) {
      act.items.push_back(button("", title, fmt::format("\"ui_load_level\" \"{}\"", key), 200, y));
      y += 44;
    }
    specs.push_back(act);
  }
  tw::ZoneWriter w;
  w.script_strings({});
  w.asset_list(std::vector<tw::AssetEntry>(specs.size(), tw::AssetEntry{21}));
  for (const auto& m : specs) tw::write_generic_asset(w, {21, menu(m)});
  return w.image();
}

// ---- Objective icons ----

namespace {

// A 5 x 7 letter of the flags' and bomb sites' labels (a row per byte, bit 4 leftmost).
std::array<std::uint8_t, 7> letter_rows(char letter) {
  switch (letter) {
    case 'a': return {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
    case 'b': return {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E};
    case 'c': return {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
    default: return {};
  }
}

// A 32 x 32 objective icon: a ring in its colour (a diamond for the bomb), and the
// label's letter in the middle when it has one.
std::vector<std::uint8_t> objective_icon_pixels(std::array<std::uint8_t, 3> rgb, char letter, bool diamond) {
  constexpr int kSize = 32;
  std::vector<std::uint8_t> px(kSize * kSize * 4, 0);
  const auto rows = letter_rows(letter);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - 16, dy = static_cast<float>(y) + 0.5f - 16;
      const float d = diamond ? std::fabs(dx) + std::fabs(dy) : std::sqrt(dx * dx + dy * dy);
      std::uint8_t* p = &px[(y * kSize + x) * 4];
      const int lx = (x - 8) / 3, ly = (y - 5) / 3;
      const bool glyph = x >= 8 && y >= 5 && lx < 5 && ly < 7 && (rows[ly] >> (4 - lx) & 1);
      if (glyph) {
        p[0] = p[1] = p[2] = p[3] = 255;
      } else if (d >= 11 && d < 15) {
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
        p[3] = 255;
      } else if (d < 11) {
        p[3] = 110;  // a dark disc behind the letter
      }
    }
  return px;
}

// The pictures the HUD draws for the modes' objectives, by the names it asks for: the
// waypoints in the view ("waypoint_" and what the player does there) and the minimap's
// icons ("compass_waypoint_" and a colour), with the flags' and sites' letters.
void objective_icons(std::vector<testing::QzdEntry>& entries) {
  using Rgb = std::array<std::uint8_t, 3>;
  const std::pair<const char*, Rgb> kWords[] = {{"captureneutral", {235, 235, 235}}, {"capture", {220, 60, 50}},
                                               {"defend", {90, 200, 80}},           {"target", {220, 60, 50}},
                                               {"defuse", {240, 190, 40}},          {"white", {235, 235, 235}},
                                               {"red", {220, 60, 50}},               {"green", {90, 200, 80}}};
  auto add = [&](const std::string& name, Rgb rgb, char letter, bool diamond) {
    entries.push_back({fmt::format("images/{}.qzi", name), testing::write_rgba_qzi(32, 32, objective_icon_pixels(rgb, letter, diamond)), true});
  };
  for (const auto& [word, rgb] : kWords) {
    const bool compass = word == std::string_view("white") || word == std::string_view("red") ||
                         word == std::string_view("green");
    const std::string stem = std::string(compass ? "compass_waypoint_" : "waypoint_") + word;
    add(stem, rgb, 0, false);
    for (char letter : {'a', 'b', 'c'}) add(stem + "_" + letter, rgb, letter, false);
  }
  add("waypoint_bomb", {240, 190, 40}, 0, true);
  add("compass_waypoint_yellow", {240, 190, 40}, 0, true);
  add("waypoint_bombsquad", {240, 190, 40}, 0, true);
}

}  // namespace

base::Result<void> write_sample_ui(const std::filesystem::path& dir) {
  const auto english = dir / "zone" / "english";
  std::vector<testing::QzdEntry> entries;
  entries.push_back({fmt::format("images/{}.qzi", kFontImage), testing::write_rgba_qzi(kAtlasSize, kAtlasSize, font_atlas().rgba), true});
  entries.push_back({fmt::format("images/{}.qzi", kCursorImage), testing::write_rgba_qzi(32, 32, cursor_pixels()), true});
  entries.push_back({fmt::format("images/{}.qzi", kLoadImage), testing::write_rgba_qzi(64, 64, loadscreen_pixels()), true});
  entries.push_back({fmt::format("images/{}.qzi", kWarrenMapImage), testing::write_rgba_qzi(80, 80, warren_map_pixels()), true});
  entries.push_back({fmt::format("images/{}.qzi", kYardMapImage), testing::write_rgba_qzi(64, 64, yard_map_pixels()), true});
  entries.push_back({fmt::format("images/{}.qzi", kCheckedImage), testing::write_rgba_qzi(16, 16, checkbox_pixels(true)), true});
  entries.push_back({fmt::format("images/{}.qzi", kClearImage), testing::write_rgba_qzi(16, 16, checkbox_pixels(false)), true});
  objective_icons(entries);
  add_kill_icon_images(entries);
  TW_TRY_VOID(base::atomic_write_file(dir / "main" / kUiArchiveName, testing::write_qzd(entries)));
  TW_TRY_VOID(base::atomic_write_file(english / "code_post_gfx_mp.ff", tw::make_harnak_fastfile(ui_code_post_gfx_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / "localized_code_post_gfx_mp.ff",
                                      tw::make_harnak_fastfile(ui_localized_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / "ui_mp.ff", tw::make_harnak_fastfile(ui_mp_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / "ui.ff", tw::make_harnak_fastfile(ui_single_player_zone_image())));
  return {};
}

std::vector<std::uint8_t> ui_mp_zone_image() { return ui_mp_zone_image_of(true, true, true); }
std::vector<std::uint8_t> ui_mp_plain_zone_image() { return ui_mp_zone_image_of(false); }

base::Result<void> write_sample_plain_menus(const std::filesystem::path& dir) {
  return base::atomic_write_file(dir / "zone" / "english" / "ui_mp.ff", tw::make_harnak_fastfile(ui_mp_plain_zone_image()));
}

}  // namespace sample_install
