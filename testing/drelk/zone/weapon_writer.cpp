/*
 * Builds the sample gun content: a flat one-bone model, a bare material to draw it with, weapon
 * definitions, and a zone made of such definitions alone. The model and definition builders just
 * fill in descriptions; bytes are produced when a ZoneWriter is given them, as weapon_defs_zone
 * does.
 */
#include "testing/drelk/zone/weapon_writer.hpp"

#include <cmath>

namespace testing::drelk {
namespace {

std::uint32_t pack_unit(float x, float y, float z) {
  // Maps -1..1 to 0..254 with zero at 127, so (0, -1, 0) packs to 0x7F007F. Components must stay
  // within -1..1, since a larger result would spill into the neighbouring byte.
  auto b = [](float c) { return static_cast<std::uint32_t>(std::lround(c * 127.0f + 127.0f)); };
  return b(x) | b(y) << 8 | b(z) << 16;
}

::drelk::PackedVertex vertex(float x, float z) {
  ::drelk::PackedVertex v{};
  v.position = {x, 0, z};
  v.normal = pack_unit(0, -1, 0);
  v.tangent = pack_unit(1, 0, 0);
  v.binormal_sign = 1.0f;
  v.color = {255, 255, 255, 255};
  return v;
}

}  // namespace

MaterialSpec named_material(std::string name) {
  MaterialSpec s;
  s.name = std::move(name);
  return s;
}

ModelSpec gun_model(std::string name, std::uint16_t bone_name, float length, Nested<MaterialSpec> material) {
  ModelSpec m;
  m.name = std::move(name);
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {bone_name};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}};
  SurfaceSpec s;
  // The corners run around the slab's outline, and the two triangles share the diagonal from
  // corner 0 to corner 2. The 4 and 2 in the rigid list equal the vertex and triangle counts, so
  // change them together.
  s.vertices = {vertex(0, 0), vertex(length, 0), vertex(length, 3), vertex(0, 3)};
  s.triangles = {{0, 1, 2}, {0, 2, 3}};
  s.rigid_lists = {{0, 4, 0, 2}};
  m.surfaces = {s};
  m.materials = {std::move(material)};
  m.lods = {{0, 1, 0}};
  m.mins = {0, 0, 0};
  m.maxs = {length, 0, 3};
  return m;
}

GenStruct weapon_def(std::string_view name, const GunNumbers& n, std::uint32_t view_model, std::uint32_t world_model) {
  GenStruct d("WeaponDef");
  d.text("szInternalName", name).text("szDisplayName", "WEAPON_" + std::string(name));
  d.u32("gunXModel[0]", view_model).u32("worldModel[0]", world_model);
  d.i32("damage", n.damage).i32("minDamage", n.min_damage);
  d.f32("fMaxDamageRange", n.max_range).f32("fMinDamageRange", n.min_range);
  d.i32("iFireTime", n.fire_time_ms).i32("fireType", n.fire_type);
  d.i32("iClipSize", n.clip).i32("iMaxAmmo", n.max_ammo).i32("iStartAmmo", n.start_ammo);
  d.i32("iReloadTime", n.reload_ms).i32("iReloadEmptyTime", n.reload_empty_ms);
  d.i32("weapClass", n.weapon_class).i32("penetrateType", n.penetrate_type).i32("shotCount", n.shot_count);
  // Standing, ducked and prone share one minimum and, below, one maximum, so stance makes no
  // difference to these spread limits.
  for (const char* s : {"fHipSpreadStandMin", "fHipSpreadDuckedMin", "fHipSpreadProneMin"}) d.f32(s, n.hip_min);
  for (const char* s : {"hipSpreadStandMax", "hipSpreadDuckedMax", "hipSpreadProneMax"}) d.f32(s, n.hip_max);
  d.f32("fAdsSpread", n.ads_spread).f32("fHipSpreadFireAdd", n.fire_add).f32("fHipSpreadDecayRate", n.decay);
  d.f32("fHipSpreadDuckedDecay", 1).f32("fHipSpreadProneDecay", 1);
  d.f32("fAdsZoomFov", n.ads_zoom_fov).i32("iAdsTransInTime", 200).i32("iAdsTransOutTime", 150);
  d.f32("moveSpeedScale", 1).f32("adsMoveSpeedScale", 1).i32("sprintOutTime", 200).i32("iRaiseTime", 500);
  d.f32("locationDamageMultipliers[2]", n.head).f32("locationDamageMultipliers[3]", n.neck);
  d.f32("locationDamageMultipliers[4]", n.torso).f32("locationDamageMultipliers[5]", n.lower);
  d.f32("locationDamageMultipliers[12]", n.legs);
  d.i32("impactType", 2).i32("ammoCounterClip", 1);
  return d;
}

std::vector<std::uint8_t> weapon_defs_zone(const std::vector<GenStruct>& defs) {
  ZoneWriter w;
  w.script_strings({""});
  // Each entry keeps the default inline pointer word, so the definitions must follow in the same
  // number and order as the entries.
  w.asset_list(std::vector<AssetEntry>(defs.size(), AssetEntry{23}));
  for (const GenStruct& d : defs) write_generic_asset(w, {23, d});
  return w.image();
}

}  // namespace testing::drelk
