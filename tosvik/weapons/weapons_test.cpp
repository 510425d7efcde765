// Sorrel weapon assets flattened into named fields and name lists.
#include "tosvik/weapons/weapons.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/tosvik/asset_writer.hpp"
#include "testing/tosvik/weapon_writer.hpp"

namespace tosvik {
namespace {
namespace tt = testing::tosvik;

// Writes the smallest model asset the reader needs here: a struct whose name pointer is marked
// inline, followed by the string itself.
void write_model(tt::SorrelZoneWriter& w, const std::string& name) {
  tt::SorrelStruct m("XModel");
  m.ptr("name", tt::kInline);
  w.begin_root(m.bytes());
  w.string(name);
  w.end_root();
}

// Builds and reads back a zone holding two models and one weapon, in the order declared in the
// asset list. The strings are numbered from 0, so tag_clip is 1, reload 2, snd_reload 3 and
// tag_scope 4. The model lists in spec act only as switches: a list that is not empty is replaced
// by references to the models written here.
TosvikZone weapon_zone(const tt::WeaponSpec& spec, std::vector<std::uint32_t>* fields_out = nullptr) {
  tt::SorrelZoneWriter w;
  w.script_strings({"", "tag_clip", "reload", "snd_reload", "tag_scope"});
  auto fields = w.asset_list({{4}, {4}, {28}});
  if (fields_out) *fields_out = fields;
  write_model(w, "viewmodel_rifle");
  write_model(w, ",worldmodel_rifle");
  tt::WeaponSpec s = spec;
  if (!s.gun_models.empty()) s.gun_models = {tt::ref(fields[0]), tt::kNull};
  if (!s.world_models.empty()) s.world_models = {tt::ref(fields[1])};
  tt::write_weapon(w, s);
  auto z = tosvik_read_zone(w.image());
  EXPECT_TRUE(z);
  EXPECT_FALSE(z->error) << *z->error;
  return std::move(*z);
}

TEST(SorrelWeapons, FieldsAndLists) {
  tt::WeaponSpec spec;
  spec.name = "rifle_mp";
  spec.display_name = "WEAPON_RIFLE";
  spec.def_values = {{"fireType", 2}, {"bBoltAction", 1}, {"iClipSize", 10}, {"fHipSpreadStandMin", 0.5},
                     {"damage", 40}};
  // iClipSize is also set in def_values, so this checks that the outer record wins.
  spec.complete_values = {{"iClipSize", 30}, {"fAdsZoomFov", 65}};
  spec.gun_models = {1};
  spec.world_models = {1};
  spec.anims = {std::nullopt, std::string("rifle_idle"), std::string("rifle_fire")};
  // The 0 in the middle must vanish without leaving an empty tag.
  spec.hide_tags = {4, 0, 1};
  // The pair (0, 1) is dropped for its zero key, leaving (2, 3), which is reload and snd_reload.
  spec.notetrack_keys = {0, 2};
  spec.notetrack_values = {1, 3};
  spec.location_damage = std::vector<float>(20, 1.0f);
  (*spec.location_damage)[0] = 1.5f;
  spec.sounds = {{"fireSound", "weap_rifle_fire"}};
  TosvikZone z = weapon_zone(spec);
  auto weapons = tosvik_zone_weapons(z);
  ASSERT_EQ(weapons.size(), 1u);
  const SorrelWeaponDef& w = weapons[0];
  EXPECT_EQ(w.name, "rifle_mp");
  struct Field {
    const char* key;
    const char* text;
  };
  for (const Field& f : {Field{"fireType", "2"}, {"bBoltAction", "1"}, {"iClipSize", "30"}, {"fAdsZoomFov", "65"},
                         {"fHipSpreadStandMin", "0.5"}, {"damage", "40"}, {"szDisplayName", "WEAPON_RIFLE"},
                         {"fireSound", "weap_rifle_fire"}, {"pickupSound", ""}, {"handXModel", ""},
                         {"szInternalName", "rifle_mp"}})
    EXPECT_EQ(sorrel_weapon_field(w, f.key), f.text) << f.key;
  EXPECT_EQ(sorrel_weapon_field(w, "locationDamageMultipliers"),
            "1.5 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");
  // Lists of links or strings get no text field; they are reported through the name lists instead.
  EXPECT_FALSE(w.fields.contains("gunXModel"));
  EXPECT_FALSE(w.fields.contains("szXAnimsRightHanded"));
  // All 16 slots are reported although only the first is filled, and the null one reads as an
  // empty name.
  EXPECT_EQ(w.gun_models.size(), 16u);
  EXPECT_EQ(w.gun_models[0], "viewmodel_rifle");
  EXPECT_EQ(w.gun_models[1], "");
  // The model was written with a leading comma, which must not show up in the name.
  EXPECT_EQ(w.world_models[0], "worldmodel_rifle");
  ASSERT_EQ(w.anim_names.size(), 37u);
  // The missing first animation keeps its slot, so later names do not shift down.
  EXPECT_EQ(w.anim_names[0], "");
  EXPECT_EQ(w.anim_names[2], "rifle_fire");
  EXPECT_EQ(w.hide_tags, (std::vector<std::string>{"tag_scope", "tag_clip"}));
  EXPECT_EQ(w.notetrack_sounds, (std::vector<std::pair<std::string, std::string>>{{"reload", "snd_reload"}}));
  EXPECT_EQ(sorrel_weapon_field_f32(w, "fHipSpreadStandMin"), 0.5f);
  // The text holds 20 numbers, and only the first is parsed.
  EXPECT_EQ(sorrel_weapon_field_f32(w, "locationDamageMultipliers"), 1.5f);
  EXPECT_FALSE(sorrel_weapon_field_f32(w, "szDisplayName"));
  EXPECT_FALSE(sorrel_weapon_field_f32(w, "no_such_field"));
}

// Without a weapDef, fields come from the outer record alone, and the lists read from weapDef stay
// empty.
TEST(SorrelWeapons, WithoutWeaponDef) {
  tt::WeaponSpec spec;
  spec.with_def = false;
  spec.complete_values = {{"iClipSize", 8}};
  TosvikZone z = weapon_zone(spec);
  SorrelWeaponDef w = tosvik_zone_weapons(z).at(0);
  EXPECT_EQ(w.name, "");
  EXPECT_EQ(sorrel_weapon_field(w, "iClipSize"), "8");
  EXPECT_FALSE(w.fields.contains("fireType"));
  EXPECT_TRUE(w.gun_models.empty());
  EXPECT_TRUE(w.hand_model.empty());
}

TEST(SorrelWeapons, FloatTextsAndElements) {
  struct Case {
    float f;
    const char* text;
  };
  // 1e-7 checks that small values are spelled out rather than written with an exponent.
  for (const Case& c : {Case{2.0f, "2"}, {0.5f, "0.5"}, {1e-7f, "0.0000001"}, {-3.25f, "-3.25"},
                        {std::numeric_limits<float>::infinity(), "inf"},
                        {-std::numeric_limits<float>::infinity(), "-inf"}, {std::nanf(""), "NaN"}})
    EXPECT_EQ(tosvik_float_text(c.f), c.text);
  // Bytes 1 and 2 make 0x0201 = 513, and bytes 3 to 6 make 0x3F800000, the float 1. The two
  // failing reads, 4 + 4 and 0 + 8, both end at 8, one past the seven bytes.
  std::vector<std::uint8_t> raw = {0xFF, 0x01, 0x02, 0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(tosvik_format_element(raw, 0, 1, "char", 0), "255");
  EXPECT_EQ(tosvik_format_element(raw, 1, 2, "ushort", 0), "513");
  EXPECT_EQ(tosvik_format_element(raw, 3, 4, "float", 0), "1");
  EXPECT_FALSE(tosvik_format_element(raw, 4, 4, "float", 0));
  EXPECT_FALSE(tosvik_format_element(raw, 0, 8, "int", 0));
  // 78 bytes are 19 floats and two spare bytes.
  std::vector<std::uint8_t> floats(4 * 19 + 2, 0);
  EXPECT_EQ(tosvik_float_texts(floats).size(), 19u);
}

TEST(SorrelWeapons, ImageLevels) {
  drelk::ImagePixels px;
  px.format = 21;
  px.dimensions = {64, 32, 1};
  // 64 * 32 * 4 = 8192 bytes are needed, and the ten extra must not end up in the level.
  px.data.assign(8192 + 10, 1);
  auto one = tosvik_image_levels(px);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->levels.size(), 1u);
  EXPECT_EQ(one->levels[0].size(), 8192u);
  px.format = 0x31545844;  // DXT1
  px.dimensions = {2, 2, 1};
  px.level_count = 2;
  // Both the 2x2 and the 1x1 level take one 8-byte block, so 16 bytes are just enough.
  px.data.assign(16, 0);
  auto dxt = tosvik_image_levels(px);
  ASSERT_TRUE(dxt);
  EXPECT_EQ(dxt->levels.size(), 2u);
  EXPECT_EQ(dxt->levels[1].size(), 8u);
  EXPECT_EQ(dxt->format, 5);
  px.format = 23;
  EXPECT_FALSE(tosvik_image_levels(px));
  px.format = 21;
  // A 2x2 image at 4 bytes per pixel needs 16 bytes for its first level alone.
  px.data.assign(3, 0);
  EXPECT_FALSE(tosvik_image_levels(px));
}

}  // namespace
}  // namespace tosvik
