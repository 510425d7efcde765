/*
 * Builds the gun half of a small Sorrel install as bytes: materials, models, a sound, alias lists
 * and weapons for a shared zone, string tables for a code zone, localised names for a strings
 * zone, and an image archive. An asset list is written first and hands back one pointer-field
 * address per entry; later assets use those addresses through `ref` to point at earlier ones. That
 * works only while the entry list, the slot numbers and the write calls keep one order. Names tie
 * the outputs together too: tables, weapons, localised entries and archive images match by string
 * alone.
 */
#include "testing/tosvik/gun_install.hpp"

#include <cstring>

#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/zone/box_surface.hpp"
#include "testing/tosvik/asset_writer.hpp"
#include "testing/tosvik/sample_map.hpp"
#include "testing/tosvik/table_writer.hpp"
#include "testing/tosvik/weapon_writer.hpp"

namespace testing::tosvik {

namespace {

constexpr std::uint32_t kModelType = 4;
constexpr std::uint32_t kAliasListType = 11;
constexpr std::uint32_t kLoadedSoundType = 13;

// Asset order in the shared zone's gun part: the guns' materials come
// before the models that name them.
enum Slot : std::size_t {
  // These values index `fields`, so they must follow the order of sorrel_gun_asset_entries and of
  // the calls in write_sorrel_gun_assets. SoundKv9 is 7, for instance, and the eighth entry there
  // is the loaded sound. A new asset has to go into all three at the same position, or references
  // land on an entry of another kind.
  GunBody, GunGrip, ViewKv9, ViewKv9Camo, ViewPz3, WorldKv9, WorldPz3, SoundKv9, AliasKv9Fire, AliasKv9Tail,
  WeaponKv9, WeaponKv9Reflex, WeaponPz3, UiKv9, UiCamo, SlotCount
};

// A gun material of one colour image, read from the archives by name.
void write_gun_material(SorrelZoneWriter& w, std::string_view name, std::string_view image) {
  MaterialSpec m;
  m.name = std::string(name);
  m.sort_key = 1;
  TextureSpec t;
  t.name_hash = 0xA0AB1041u;
  t.semantic = 2;
  // `pixels` stays empty, so no load definition is written and the name must match an archive
  // entry, images/<name>.qzi.
  t.image.name = std::string(image);
  t.image.width = t.image.height = 8;
  m.textures.push_back(t);
  write_material(w, m);
}

ModelSurfaceSpec box(::drelk::Vec3f lo, ::drelk::Vec3f hi) {
  const testing::drelk::SurfaceSpec b = testing::drelk::box_surface(lo, hi, 0);
  ModelSurfaceSpec s;
  for (const ::drelk::PackedVertex& v : b.vertices) {
    std::array<std::uint8_t, 32> raw;
    // Copies the packed vertex byte for byte, which relies on it being 32 bytes with the layout
    // the zone stores.
    std::memcpy(raw.data(), &v, 32);
    s.vertices.push_back(raw);
  }
  s.triangles = b.triangles;
  return s;
}

// A gun model: j_gun at the grip and tag_flash at the muzzle under it
// (script strings 0 and 1); a body, a barrel to `length` inches ahead and a
// grip, the grip in the grip material, x forward.
void write_gun_model(SorrelZoneWriter& w, std::string_view name, float length,
                     const std::vector<std::uint32_t>& fields) {
  const float body = 0.55f * length;
  ModelSpec m;
  m.name = std::string(name);
  m.bones = 2;
  m.bone_names = {0, 1};
  // One value per non-root bone, here only tag_flash: bone 1 minus a distance of 1 gives parent
  // bone 0.
  m.parents = {1};
  // A w of 32767 is 1.0 as a signed 16-bit fraction, so the bone is unrotated.
  m.quats = {{0, 0, 0, 32767}};
  m.trans = {{length, 0, 1}};
  // j_gun sits at the origin without rotation, so tag_flash has the same position here as its
  // offset in `trans`; move both together.
  m.base_mats = {{0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, length, 0, 1}};
  // With length 22 the body runs from x -6.6 to 12.1 and the barrel from there to 22, where
  // tag_flash sits. The grip has a fixed size whatever the length.
  m.surfaces = {box({-0.3f * length, -0.8f, -1.2f}, {body, 0.8f, 1.8f}),
                box({body, -0.35f, 0.6f}, {length, 0.35f, 1.3f}), box({-2, -0.5f, -4.5f}, {0.5f, 0.5f, -1.2f})};
  m.material_pointers = {ref(fields[GunBody]), ref(fields[GunBody]), ref(fields[GunGrip])};
  // The bounds take the body's back end as the lowest x. The grip reaches back to -2, so this
  // holds for lengths of about 6.7 and up; at 8 the body ends at -2.4.
  m.mins = {-0.3f * length, -0.8f, -4.5f};
  m.maxs = {length, 0.8f, 1.8f};
  write_model(w, m);
}

// A 16-bit mono PCM sound at 22050 Hz: a short click.
void write_loaded_sound(SorrelZoneWriter& w, std::string_view name) {
  std::vector<std::uint8_t> pcm(2 * 441);
  for (std::size_t i = 0; i < 441; ++i) {
    // A square wave of 20 samples per period, fading linearly: 8000 at sample 0, about 18 at
    // sample 440. The cast to int keeps the product signed; with an unsigned `i` the negative half
    // would wrap.
    std::int16_t v = static_cast<std::int16_t>((i % 20 < 10 ? 8000 : -8000) * static_cast<int>(441 - i) / 441);
    std::memcpy(pcm.data() + 2 * i, &v, 2);
  }
  SorrelStruct root("LoadedSound");
  root.ptr("name", kInline)
      .i32("sound::info::format", 1)
      .i32("sound::info::data_len", static_cast<std::int32_t>(pcm.size()))
      .i32("sound::info::rate", 22050)
      .i32("sound::info::bits", 16)
      .i32("sound::info::channels", 1)
      .i32("sound::info::samples", 441)
      .ptr("sound::data", kInline);
  w.begin_root(root.bytes());
  // The name, then the samples, follow the root in the order of its two inline pointers.
  w.string(name);
  w.push_block(0);
  w.data(pcm, 1);
  w.pop_block();
  w.end_root();
}

struct AliasSpec {
  std::uint32_t sound_field;  // the loaded sound's list entry
  std::string_view secondary;
  std::uint32_t flags;
};

// Writes the alias structures as one contiguous array first, then what their pointers lead to,
// alias by alias.
void write_alias_list(SorrelZoneWriter& w, std::string_view name, const std::vector<AliasSpec>& aliases) {
  SorrelStruct root("snd_alias_list_t");
  root.ptr("aliasName", kInline).ptr("head", kInline).i32("count", static_cast<std::int32_t>(aliases.size()));
  w.begin_root(root.bytes());
  w.string(name);
  std::vector<std::uint8_t> head;
  for (const AliasSpec& a : aliases) {
    SorrelStruct s("snd_alias_t");
    s.ptr("aliasName", kInline).ptr("secondaryAliasName", a.secondary.empty() ? kNull : kInline);
    s.ptr("soundFile", kInline);
    s.f32("volMin", 0.8f).f32("volMax", 1.0f).f32("pitchMin", 0.95f).f32("pitchMax", 1.05f);
    s.f32("distMin", 40.0f).f32("distMax", 3000.0f).f32("probability", 1.0f).u32("flags", a.flags);
    head.insert(head.end(), s.bytes().begin(), s.bytes().end());
  }
  w.data(head, 4);
  for (const AliasSpec& a : aliases) {
    w.string(name);
    // Must test the same condition as the pointer word above: a string without an inline pointer,
    // or the reverse, would shift everything read after it.
    if (!a.secondary.empty()) w.string(a.secondary);
    SorrelStruct file("SoundFile");
    file.u8("type", 1).u8("exists", 1).ptr("u::loadSnd", ref(a.sound_field));
    w.data(file.bytes(), 4);
  }
  w.end_root();
}

void write_ui_material(SorrelZoneWriter& w, std::string_view name, std::uint8_t shade) {
  MaterialSpec m;
  m.name = std::string(name);
  TextureSpec t;
  t.name_hash = 0xA0AB1041u;
  t.semantic = 2;
  t.image.name = std::string(name) + "_img";
  // 64 bytes, four for each pixel of the default 4 by 4 image, all equal to `shade`. Stored in the
  // zone, so this image needs no archive entry.
  t.image.pixels.assign(4 * 4 * 4, shade);
  m.textures.push_back(t);
  write_material(w, m);
}

}  // namespace

std::vector<AssetEntry> sorrel_gun_asset_entries() {
  std::vector<AssetEntry> e;
  for (std::uint32_t t :
       {kMaterialType, kMaterialType, kModelType, kModelType, kModelType, kModelType, kModelType, kLoadedSoundType,
        kAliasListType, kAliasListType, kWeaponType, kWeaponType, kWeaponType, kMaterialType, kMaterialType})
    e.push_back({t, kInline});
  return e;
}

const std::vector<std::string>& sorrel_gun_script_strings() {
  static const std::vector<std::string> strings = {"j_gun", "tag_flash"};
  return strings;
}

// `fields` must begin at the gun body's entry, even when the zone's list holds other assets as
// well.
void write_sorrel_gun_assets(SorrelZoneWriter& w, const std::vector<std::uint32_t>& fields) {
  write_gun_material(w, "sorrel/mtl_sample_gun", "sorrel_sample_gun_col");
  write_gun_material(w, "sorrel/mtl_sample_grip", "sorrel_sample_grip_col");
  write_gun_model(w, "viewmodel_kv9", 22, fields);
  write_gun_model(w, "viewmodel_kv9_camo", 22, fields);
  write_gun_model(w, "viewmodel_pz3", 8, fields);
  write_gun_model(w, "weapon_kv9", 22, fields);
  write_gun_model(w, "weapon_pz3", 8, fields);
  write_loaded_sound(w, "weap_kv9_fire_st");
  // The fire alias names the next list as its secondary; that one has none, so the chain ends
  // there. Both play the same loaded sound.
  write_alias_list(w, kSampleSorrelFireAlias, {{fields[SoundKv9], "weap_kv9_tail", 0x200}});
  write_alias_list(w, "weap_kv9_tail", {{fields[SoundKv9], "", 0}});

  WeaponSpec kv9;
  kv9.name = "kv9_mp";
  kv9.display_name = "WEAPON_KV9";
  kv9.gun_models = {ref(fields[ViewKv9]), kNull, ref(fields[ViewKv9Camo])};
  kv9.world_models = {ref(fields[WorldKv9])};
  kv9.def_values = {{"damage", 35}};
  kv9.complete_values = {{"iClipSize", 30}, {"iFireTime", 90}};
  kv9.sounds = {{"fireSound", std::string(kSampleSorrelFireAlias)}};
  write_weapon(w, kv9);
  // A full copy, so the variant shares models, damage, clip size and sound with the base gun and
  // differs in name only.
  WeaponSpec reflex = kv9;
  reflex.name = "kv9_reflex_mp";
  write_weapon(w, reflex);
  WeaponSpec pz3;
  pz3.name = "pz3_mp";
  pz3.display_name = "WEAPON_PZ3";
  pz3.gun_models = {ref(fields[ViewPz3])};
  pz3.world_models = {ref(fields[WorldPz3])};
  pz3.def_values = {{"damage", 25}};
  pz3.complete_values = {{"iClipSize", 12}};
  write_weapon(w, pz3);
  write_ui_material(w, "weapon_kv9", 200);
  write_ui_material(w, "ui_camoskin_gantry", 90);
}

std::vector<std::uint8_t> sorrel_gun_code_zone() {
  SorrelZoneWriter w;
  // The count must equal the number of tables written below.
  w.asset_list(std::vector<AssetEntry>(5, {kStringTableType, kInline}));
  std::vector<std::string> kv9(22), pz3(22);
  // Column 3 holds the key that sorrel_gun_strings_zone gives a text for, and column 11 names the
  // attachment listed in the attachment table.
  kv9[0] = "1", kv9[2] = "weapon_assault", kv9[3] = "WEAPON_KV9", kv9[4] = "kv9", kv9[11] = "reflex";
  pz3[0] = "2", pz3[2] = "weapon_pistol", pz3[3] = "WEAPON_PZ3", pz3[4] = "pz3";
  write_string_table(w, "mp/statstable.csv", 22, {kv9, pz3});
  write_string_table(w, "mp/attachmenttable.csv", 8, {{"0", "", "", "ATT_NONE", "none"}, {"1", "", "", "ATT_REFLEX", "reflex"}});
  // A grid with attachment names along the first row and first column; the "no" is where reflex
  // meets grip.
  write_string_table(w, "mp/attachmentcombos.csv", 3, {{"", "reflex", "grip"}, {"reflex", "", "no"}});
  write_string_table(w, "mp/camotable.csv", 5, {{"1", "gantry", "CAMO_GANTRY", "ui_camoskin_gantry", "1"}});
  write_string_table(w, "mp/attributestable.csv", 7, {{"1", "accuracy", "10", "20", "30", "40", "50"}});
  return w.image();
}

std::vector<std::uint8_t> sorrel_gun_strings_zone() {
  SorrelZoneWriter w;
  w.asset_list(std::vector<AssetEntry>(3, {kLocalizeType, kInline}));
  write_localize_entry(w, "WEAPON_KV9", "KV-9 Rifle");
  write_localize_entry(w, "WEAPON_PZ3", "PZ-3 Pistol");
  write_localize_entry(w, "ATT_REFLEX", "Reflex Sight");
  return w.image();
}

bool write_sorrel_gun_archive(const std::filesystem::path& install) {
  std::error_code ec;
  std::filesystem::create_directories(install / "main", ec);
  if (ec) return false;
  testing::write_qzd_file(install / "main" / "sorrel_sample_guns.qzd",
                          {{"images/sorrel_sample_gun_col.qzi", testing::solid_colour_qzi({64, 74, 92, 255}), true},
                           {"images/sorrel_sample_grip_col.qzi", testing::solid_colour_qzi({36, 34, 40, 255}), true}});
  return true;
}

bool write_sorrel_gun_install(const std::filesystem::path& install) {
  if (!write_sorrel_gun_archive(install)) return false;
  SorrelZoneWriter common;
  // The models name their bones by string numbers 0 and 1, so these strings have to be the zone's
  // first.
  common.script_strings(sorrel_gun_script_strings());
  auto fields = common.asset_list(sorrel_gun_asset_entries());
  write_sorrel_gun_assets(common, fields);
  // Stops at the first zone that fails; files written before it stay on disk.
  return write_sorrel_zone_file(install, "common_mp", common.image()) &&
         write_sorrel_zone_file(install, "code_post_gfx_mp", sorrel_gun_code_zone()) &&
         write_sorrel_zone_file(install, "localized_code_post_gfx_mp", sorrel_gun_strings_zone());
}

}  // namespace testing::tosvik
