#include "tools/sample_install/effects.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"

namespace sample_install {
namespace {

namespace tw = testing::drelk;

constexpr const char* kFlashMaterial = "sample_fx_flash";
constexpr const char* kSmokeMaterial = "sample_fx_smoke";
constexpr const char* kMarkMaterial = "sample_mark_bullet";
// The mark's image is named apart from its material: the marks look a name up
// as the first asset of that name in a zone, which must be the material.
constexpr const char* kMarkImage = "sample_mark_bullet_col";

// Source and destination blend factors in the first state word: one/one adds, source alpha over covers.
constexpr std::uint32_t kAdditiveBits = 0x22;
constexpr std::uint32_t kBlendBits = 0x65;

struct Puffs {
  const char* material;
  std::int32_t count;
  std::int32_t life_ms;
  float radius;                       // spawn sphere, inches
  float rise;                         // inches per millisecond, up
  float size_from, size_to;           // inches
  std::array<std::uint8_t, 4> colour; // RGBA at birth; alpha fades to 0
};

// A mark left where the effect plays (half-width in inches, sRGB colour).
struct Mark {
  float size;
  std::array<std::uint8_t, 4> colour;
};
// A light that flickers with the effect (radius in inches, linear colour bytes).
struct Glow {
  float radius;
  std::array<std::uint8_t, 4> colour;
};

struct Effect {
  const char* name;
  std::vector<Puffs> elements;  // one-shot, or looping for ever when `looping`
  bool looping = false;
  std::optional<Mark> mark{};  // one-shot
  std::optional<Glow> glow{};  // looping with the effect
};

const std::vector<Effect>& effects() {
  static const std::vector<Effect> list = {
      {"explosions/grenadeexp_default",
       {{kFlashMaterial, 6, 350, 16, 0.02f, 30, 70, {255, 180, 90, 255}},
        {kSmokeMaterial, 8, 2500, 24, 0.03f, 40, 110, {120, 115, 110, 200}}}},
      {"explosions/tanker_explosion",
       {{kFlashMaterial, 12, 600, 48, 0.05f, 80, 200, {255, 170, 80, 255}},
        {kSmokeMaterial, 16, 4000, 64, 0.04f, 100, 260, {90, 85, 80, 220}}}},
      {"muzzleflashes/sample_view_flash", {{kFlashMaterial, 2, 60, 0, 0.0f, 2, 3, {255, 220, 150, 255}}}},
      {"muzzleflashes/sample_world_flash", {{kFlashMaterial, 2, 60, 0, 0.0f, 6, 9, {255, 220, 150, 255}}}},
      {"impacts/sample_dust", {{kSmokeMaterial, 4, 900, 2, 0.01f, 3, 12, {150, 140, 120, 200}}}, false,
       Mark{2.5f, {40, 36, 32, 230}}},
      {"impacts/sample_flesh", {{kSmokeMaterial, 3, 400, 1, 0.005f, 2, 6, {140, 20, 20, 230}}}},
      {"impacts/flesh_hit_splat_large", {{kSmokeMaterial, 5, 700, 3, 0.005f, 4, 10, {120, 10, 10, 230}}}},
      // The attack helicopter's: its cannon's flash, the damage trails
      // (a few puffs, played every tenth of a second) and the blasts of being
      // shot down, of the crash and of the wreck.
      {"muzzleflashes/cobra_20mm_flash_mp", {{kFlashMaterial, 2, 50, 0, 0.0f, 14, 20, {255, 210, 140, 255}}}},
      {"smoke/smoke_trail_white_heli", {{kSmokeMaterial, 2, 1500, 6, 0.01f, 30, 80, {210, 210, 205, 160}}}},
      {"smoke/smoke_trail_black_heli", {{kSmokeMaterial, 2, 2000, 6, 0.01f, 40, 110, {40, 38, 36, 200}}}},
      {"fire/fire_smoke_trail_L",
       {{kFlashMaterial, 2, 300, 8, 0.01f, 30, 50, {255, 140, 50, 255}},
        {kSmokeMaterial, 2, 2000, 8, 0.02f, 40, 120, {50, 46, 42, 200}}}},
      {"explosions/aerial_explosion",
       {{kFlashMaterial, 8, 400, 40, 0.04f, 60, 140, {255, 170, 80, 255}},
        {kSmokeMaterial, 10, 3000, 60, 0.03f, 80, 200, {80, 76, 72, 210}}}},
      {"explosions/aerial_explosion_large",
       {{kFlashMaterial, 12, 500, 60, 0.05f, 90, 220, {255, 160, 70, 255}},
        {kSmokeMaterial, 14, 3500, 80, 0.04f, 120, 280, {70, 66, 62, 220}}}},
      {"explosions/helicopter_explosion_cobra",
       {{kFlashMaterial, 16, 700, 80, 0.05f, 120, 300, {255, 160, 70, 255}},
        {kSmokeMaterial, 20, 5000, 100, 0.04f, 150, 360, {60, 56, 52, 230}}}},
      // The airstrike's: the jets' afterburners and contrails (following the
      // jet for as long as it flies, one new puff every `count` ms) and the
      // cluster bomb's burst.
      {"fire/jet_afterburner", {{kFlashMaterial, 40, 200, 4, 0.0f, 40, 16, {255, 190, 120, 255}}}, true},
      {"smoke/jet_contrail", {{kSmokeMaterial, 60, 3000, 8, 0.005f, 50, 180, {225, 225, 230, 140}}}, true},
      {"explosions/clusterbomb",
       {{kFlashMaterial, 14, 600, 120, 0.05f, 100, 260, {255, 165, 75, 255}},
        {kSmokeMaterial, 18, 4500, 160, 0.04f, 140, 340, {75, 70, 66, 220}}}},
      // The care package's marker smoke, in two sizes.
      {"smoke/thin_light_smoke_m", {{kSmokeMaterial, 2, 1500, 2, 0.02f, 6, 24, {205, 205, 200, 120}}}},
      {"smoke/thin_light_smoke_l", {{kSmokeMaterial, 2, 2500, 4, 0.03f, 12, 48, {200, 200, 195, 110}}}},
      // The sentry gun's: its muzzle flash, the blast that wrecks it and the wreck's smoke.
      {"muzzleflashes/saw_flash_wv", {{kFlashMaterial, 2, 50, 0, 0.0f, 8, 12, {255, 215, 145, 255}}}},
      {"explosions/small_vehicle_explosion",
       {{kFlashMaterial, 8, 400, 24, 0.04f, 40, 100, {255, 170, 80, 255}},
        {kSmokeMaterial, 10, 3000, 30, 0.03f, 50, 140, {70, 66, 62, 210}}}},
      {"smoke/damaged_vehicle_smoke", {{kSmokeMaterial, 2, 2000, 6, 0.02f, 20, 70, {45, 42, 40, 190}}}},
      // A burning barrel's flames and smoke, placed on the map: one new puff every `count` ms.
      {"fire/sample_barrel_fire",
       {{kFlashMaterial, 90, 700, 6, 0.03f, 10, 4, {255, 150, 60, 255}},
        {kSmokeMaterial, 240, 3000, 8, 0.02f, 14, 40, {70, 66, 62, 160}}},
       true, std::nullopt, Glow{180.0f, {255, 140, 50, 255}}},
  };
  return list;
}

tw::MaterialSpec effect_material(const char* name, std::uint32_t bits, const char* image_name = nullptr) {
  tw::MaterialSpec s;
  s.name = name;
  tw::TechniqueSetSpec ts;
  ts.name = "sample_effect";
  s.technique_set = ts;
  tw::TextureSpec colour;
  colour.semantic = 2;
  colour.name_hash = 0xA0EC0ED7u;
  tw::ImageSpec image;
  image.name = image_name ? image_name : name;
  image.width = 16;
  image.height = 16;
  image.semantic = 2;
  colour.image = image;  // pixels come from the archive
  s.textures = {colour};
  s.state_bits = {{bits, 0}};
  return s;
}

tw::GenStruct vis_sample(float size, std::array<std::uint8_t, 4> rgba) {
  tw::GenStruct v("FxElemVisStateSample");
  v.f32("base::size[0]", size).f32("amplitude::size[0]", size * 0.25f);
  // Colours are stored blue, green, red, alpha; base and amplitude alike, so the draw between them keeps the colour.
  static constexpr int kStored[4] = {2, 1, 0, 3};
  for (int i = 0; i < 4; ++i) {
    v.u8(fmt::format("base::color[{}]", kStored[i]), rgba[i]);
    v.u8(fmt::format("amplitude::color[{}]", kStored[i]), rgba[i]);
  }
  v.f32("base::scale", 1.0f);
  return v;
}

tw::GenStruct vel_sample(float rise) {
  tw::GenStruct v("FxElemVelStateSample");
  // Outside axes: z is up.
  v.f32("world::velocity::base[2]", rise).f32("world::velocity::amplitude[2]", rise * 0.5f);
  return v;
}

tw::GenStruct element(const Puffs& p, std::uint32_t material_word) {
  tw::GenStruct e("FxElemDef");
  // Sphere offset, world velocity and gravity.
  e.u8("elemType", 0).i32("flags", 0x10 | 0x2000000);
  e.i32("spawn::looping::intervalMsec", p.count).i32("spawn::looping::count", 0);
  e.i32("lifeSpanMsec::base", p.life_ms).i32("lifeSpanMsec::amplitude", p.life_ms / 4);
  e.f32("spawnOffsetRadius::base", p.radius * 0.25f).f32("spawnOffsetRadius::amplitude", p.radius);
  e.f32("initialRotation::amplitude", 6.28f);
  e.f32("gravity::base", -0.02f);
  e.u16("atlas::entryCount", 1);
  std::array<std::uint8_t, 4> faded = p.colour;
  faded[3] = 0;
  e.u8("visStateIntervalCount", 1).point("visSamples", tw::GenData::of_structs({vis_sample(p.size_from, p.colour),
                                                                                  vis_sample(p.size_to, faded)}));
  e.u8("velIntervalCount", 1).point("velSamples", tw::GenData::of_structs({vel_sample(p.rise), vel_sample(p.rise * 0.3f)}));
  e.u8("visualCount", 1).u32("visuals::instance::material", material_word);
  return e;
}

tw::GenStruct looping(tw::GenStruct e, std::int32_t interval_ms) {
  e.i32("spawn::looping::intervalMsec", interval_ms).i32("spawn::looping::count", 1000000);
  return e;
}

tw::GenStruct mark_element(const Mark& m, std::uint32_t material_word) {
  tw::GenStruct e("FxElemDef");
  e.u8("elemType", 9).i32("flags", 0);
  e.i32("spawn::looping::intervalMsec", 1).i32("spawn::looping::count", 0);
  e.i32("lifeSpanMsec::base", 100);
  e.f32("initialRotation::amplitude", 6.28f);
  e.u8("visStateIntervalCount", 1).point("visSamples", tw::GenData::of_structs({vis_sample(m.size, m.colour),
                                                                                  vis_sample(m.size, m.colour)}));
  tw::GenStruct marks("FxElemMarkVisuals");
  marks.u32("materials[0]", material_word);
  e.u8("visualCount", 1).point("visuals::markArray", tw::GenData::of_structs({marks}));
  return e;
}

tw::GenStruct glow_element(const Glow& g) {
  tw::GenStruct e("FxElemDef");
  e.u8("elemType", 6).i32("flags", 0);
  e.i32("lifeSpanMsec::base", 140);
  tw::GenStruct a = vis_sample(g.radius, g.colour), b = vis_sample(g.radius * 0.8f, g.colour);
  e.u8("visStateIntervalCount", 1).point("visSamples", tw::GenData::of_structs({a, b}));
  return looping(std::move(e), 100);
}

}  // namespace

std::vector<tw::AssetEntry> effect_asset_entries() {
  std::vector<tw::AssetEntry> out = {{4}, {4}, {4}};
  out.insert(out.end(), effects().size(), tw::AssetEntry{25});
  out.push_back({26});
  return out;
}

std::size_t effect_slot_index(std::string_view name) {
  for (std::size_t i = 0; i < effects().size(); ++i)
    if (name == effects()[i].name) return 3 + i;
  return 0;
}

void write_effect_assets(tw::ZoneWriter& w, std::span<const std::uint32_t> slots) {
  tw::write_material(w, effect_material(kFlashMaterial, kAdditiveBits));
  tw::write_material(w, effect_material(kSmokeMaterial, kBlendBits));
  tw::write_material(w, effect_material(kMarkMaterial, kBlendBits, kMarkImage));
  for (const Effect& fx : effects()) {
    std::vector<tw::GenStruct> elems;
    for (const Puffs& p : fx.elements) {
      tw::GenStruct e = element(p, tw::ref(slots[std::string_view(p.material) == kFlashMaterial ? 0 : 1]));
      elems.push_back(fx.looping ? looping(std::move(e), p.count) : std::move(e));
    }
    if (fx.glow) elems.push_back(glow_element(*fx.glow));
    if (fx.mark) elems.push_back(mark_element(*fx.mark, tw::ref(slots[2])));
    const auto n = static_cast<std::int32_t>(elems.size());
    tw::GenStruct def("FxEffectDef");
    def.text("name", fx.name);
    if (fx.looping) def.i32("elemDefCountLooping", n);
    else def.i32("elemDefCountOneShot", n);
    def.point("elemDefs", tw::GenData::of_structs(std::move(elems)));
    tw::write_generic_asset(w, {25, def});
  }
  // The impact table: dust on every surface, blood on bodies, for all twelve entries.
  const std::uint32_t dust = tw::ref(slots[effect_slot_index("impacts/sample_dust")]);
  const std::uint32_t flesh = tw::ref(slots[effect_slot_index("impacts/sample_flesh")]);
  std::vector<tw::GenStruct> entries;
  for (int e = 0; e < 12; ++e) {
    tw::GenStruct entry("FxImpactEntry");
    for (int i = 0; i < 29; ++i) entry.u32(fmt::format("nonflesh[{}]", i), dust);
    for (int i = 0; i < 4; ++i) entry.u32(fmt::format("flesh[{}]", i), flesh);
    entries.push_back(std::move(entry));
  }
  tw::GenStruct table("FxImpactTable");
  table.text("name", "sample_impacts").point("table", tw::GenData::of_structs(std::move(entries)));
  tw::write_generic_asset(w, {26, table});
}

std::vector<testing::QzdEntry> effect_archive_entries() {
  // 16 x 16 BGRA: a soft round spot, white for the flash, grey for the smoke.
  auto spot = [](std::uint8_t grey) {
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const float dx = (x + 0.5f - 8.0f) / 8.0f, dy = (y + 0.5f - 8.0f) / 8.0f;
        const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
        texels.insert(texels.end(), {grey, grey, grey, static_cast<std::uint8_t>(255.0f * a)});
      }
    return testing::write_bgra_qzi(16, 16, texels);
  };
  return {{fmt::format("images/{}.qzi", kFlashMaterial), spot(255), true},
          {fmt::format("images/{}.qzi", kSmokeMaterial), spot(200), true},
          {fmt::format("images/{}.qzi", kMarkImage), spot(90), true}};
}

}  // namespace sample_install
