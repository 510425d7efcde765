#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/bodies.hpp"
#include "tools/sample_install/vm_anims.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/xanim/writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "tools/sample_install/vertex_packing.hpp"

namespace sample_install {
namespace {

namespace tw = testing::drelk;
using Vec3f = drelk::Vec3f;

constexpr std::uint32_t kModelType = 3, kAnimType = 2;

// The rig, parents before children, with each bone's position in the
// outside game's model space (inches; x forward, y left, z up).
struct RigBone {
  const char* name;
  int parent;  // -1 for the root
  Vec3f at;
};
const std::array<RigBone, 22> kRig = {{
    {"j_mainroot", -1, {0, 0, 40}},
    {"pelvis", 0, {0, 0, 40}},
    {"j_spinelower", 1, {0, 0, 44}},
    {"j_spineupper", 2, {0, 0, 52}},
    {"j_spine4", 3, {0, 0, 60}},
    {"j_neck", 4, {0, 0, 66}},
    {"j_head", 5, {0, 0, 70}},
    {"j_shoulder_ri", 4, {0, -8, 62}},
    {"j_elbow_ri", 7, {6, -9, 50}},
    {"j_wrist_ri", 8, {14, -6, 48}},
    {"tag_weapon_right", 9, {16, -5, 48}},
    {"j_shoulder_le", 4, {0, 8, 62}},
    {"j_elbow_le", 11, {6, 9, 50}},
    {"j_wrist_le", 12, {16, 4, 50}},
    {"j_hip_ri", 1, {0, -4, 38}},
    {"j_knee_ri", 14, {0, -4, 20}},
    {"j_ankle_ri", 15, {0, -4, 3}},
    {"j_ball_ri", 16, {5, -4, 1}},
    {"j_hip_le", 1, {0, 4, 38}},
    {"j_knee_le", 18, {0, 4, 20}},
    {"j_ankle_le", 19, {0, 4, 3}},
    {"j_ball_le", 20, {5, 4, 1}},
}};

std::size_t rig_index(std::string_view name) {
  for (std::size_t i = 0; i < kRig.size(); ++i)
    if (name == kRig[i].name) return i;
  throw std::invalid_argument("no such rig bone");
}

std::uint16_t string_index(const std::vector<std::string>& strings, std::string_view name) {
  auto it = std::find(strings.begin(), strings.end(), name);
  if (it == strings.end()) throw std::invalid_argument("bone name missing from the zone's strings");
  return static_cast<std::uint16_t>(it - strings.begin());
}

// Appends a closed box from lo to hi on one bone (its own rigid list).
void add_box(tw::SurfaceSpec& s, Vec3f lo, Vec3f hi, std::uint16_t bone) {
  const auto first_vertex = s.vertices.size();
  const auto first_triangle = s.triangles.size();
  auto face = [&](Vec3f o, Vec3f u, Vec3f v, Vec3f n) {
    const auto base = static_cast<std::uint16_t>(s.vertices.size());
    auto at = [&](float a, float b) {
      return Vec3f{o[0] + u[0] * a + v[0] * b, o[1] + u[1] * a + v[1] * b, o[2] + u[2] * a + v[2] * b};
    };
    for (auto [a, b] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}}) s.vertices.push_back(packed_vertex(at(a, b), n));
    // The zone's triangles are turned around when read: written clockwise about n.
    s.triangles.push_back({base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1)});
    s.triangles.push_back({base, static_cast<std::uint16_t>(base + 3), static_cast<std::uint16_t>(base + 2)});
  };
  const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
  face(lo, {dx, 0, 0}, {0, dy, 0}, {0, 0, -1});
  face({lo[0], lo[1], hi[2]}, {0, dy, 0}, {dx, 0, 0}, {0, 0, 1});
  face(lo, {0, 0, dz}, {dx, 0, 0}, {0, -1, 0});
  face({lo[0], hi[1], lo[2]}, {dx, 0, 0}, {0, 0, dz}, {0, 1, 0});
  face(lo, {0, dy, 0}, {0, 0, dz}, {-1, 0, 0});
  face({hi[0], lo[1], lo[2]}, {0, 0, dz}, {0, dy, 0}, {1, 0, 0});
  s.rigid_lists.push_back({static_cast<std::uint16_t>(bone << 6),
                           static_cast<std::uint16_t>(s.vertices.size() - first_vertex),
                           static_cast<std::uint16_t>(first_triangle),
                           static_cast<std::uint16_t>(s.triangles.size() - first_triangle)});
}

tw::MaterialSpec material(std::string name, std::string colour) { return lit_material(std::move(name), std::move(colour), 8); }

constexpr const char* kArmsImage = "sample_hands_woodland_c";

std::string image_of(bool axis) { return axis ? "sample_body_arab_c" : "sample_body_usmc_c"; }

// The body: torso, hips, arms and legs as boxes, each on the bone it turns with.
tw::ModelSpec body_model(const char* name, bool axis, const std::vector<std::string>& strings) {
  tw::ModelSpec m;
  m.name = name;
  m.num_bones = static_cast<std::uint8_t>(kRig.size());
  m.num_root_bones = 1;
  for (std::size_t i = 0; i < kRig.size(); ++i) {
    const RigBone& b = kRig[i];
    m.bone_names.push_back(string_index(strings, b.name));
    m.base_mats.push_back({{0, 0, 0, 1}, b.at});
    if (b.parent < 0) continue;
    const RigBone& p = kRig[static_cast<std::size_t>(b.parent)];
    m.parents.push_back(static_cast<std::uint8_t>(i - static_cast<std::size_t>(b.parent)));
    m.quats.push_back({0, 0, 0, 32767});
    m.trans.push_back({b.at[0] - p.at[0], b.at[1] - p.at[1], b.at[2] - p.at[2]});
  }
  tw::SurfaceSpec s;
  auto bone = [](const char* n) { return static_cast<std::uint16_t>(rig_index(n)); };
  add_box(s, {-4, -6, 36}, {4, 6, 44}, bone("pelvis"));
  add_box(s, {-5, -7, 44}, {5, 7, 64}, bone("j_spinelower"));
  add_box(s, {-2, -10, 50}, {8, -7, 63}, bone("j_shoulder_ri"));
  add_box(s, {6, -10, 46}, {16, -5, 51}, bone("j_elbow_ri"));
  add_box(s, {-2, 7, 50}, {8, 10, 63}, bone("j_shoulder_le"));
  add_box(s, {6, 4, 47}, {17, 10, 52}, bone("j_elbow_le"));
  add_box(s, {-3, -7, 20}, {3, -1, 38}, bone("j_hip_ri"));
  add_box(s, {-3, -7, 3}, {3, -1, 20}, bone("j_knee_ri"));
  add_box(s, {-3, -7, 0}, {7, -1, 3}, bone("j_ankle_ri"));
  add_box(s, {-3, 1, 20}, {3, 7, 38}, bone("j_hip_le"));
  add_box(s, {-3, 1, 3}, {3, 7, 20}, bone("j_knee_le"));
  add_box(s, {-3, 1, 0}, {7, 7, 3}, bone("j_ankle_le"));
  m.surfaces = {std::move(s)};
  m.materials = {material(axis ? "mc/mtl_sample_body_arab" : "mc/mtl_sample_body_usmc", image_of(axis))};
  m.lods = {{0, 1, 0}};
  m.mins = {-5, -10, 0};
  m.maxs = {17, 10, 64};
  return m;
}

// One box on j_head: a head, or a stand-in vehicle of the hub's life.
tw::ModelSpec box_model(const char* name, bool axis, const std::vector<std::string>& strings,
                        Vec3f lo, Vec3f hi) {
  tw::ModelSpec m;
  m.name = name;
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {string_index(strings, "j_head")};
  m.base_mats = {{{0, 0, 0, 1}, kRig[rig_index("j_head")].at}};
  tw::SurfaceSpec s;
  add_box(s, lo, hi, 0);
  m.surfaces = {std::move(s)};
  m.materials = {material(axis ? "mc/mtl_sample_head_arab" : "mc/mtl_sample_head_usmc", image_of(axis))};
  m.lods = {{0, 1, 0}};
  m.mins = lo;
  m.maxs = hi;
  return m;
}

// The head: one box on j_head, the bone it shares with the body.
tw::ModelSpec head_model(const char* name, bool axis, const std::vector<std::string>& strings) {
  return box_model(name, axis, strings, {-4, -4, 66}, {4, 4, 76});
}

// First-person arms of the second map's woodland characters: tag_view at the
// eye, tag_weapon where the gun's grip sits, two gloved forearms reaching to
// it (as the common hands, in the map's own colours).
tw::ModelSpec arms_model(const char* name, const std::vector<std::string>& strings) {
  tw::ModelSpec m;
  m.name = name;
  m.num_bones = 3;
  m.num_root_bones = 1;
  m.bone_names = {string_index(strings, "tag_view"), string_index(strings, "tag_weapon"),
                  string_index(strings, "j_wrist_le")};
  m.parents = {1, 2};  // both under tag_view
  m.quats.assign(2, {0, 0, 0, 32767});
  // The common hands' bone places, which the first-person clips move the bones from.
  const drelk::Vec3f gun = vm_bone_rest("tag_weapon"), wrist = vm_bone_rest("j_wrist_le");
  m.trans = {gun, wrist};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, gun}, {{0, 0, 0, 1}, wrist}};
  tw::SurfaceSpec s;
  add_box(s, {4, -7, -10}, {12, -4, -7}, 1);
  add_box(s, {10, -4, -8}, {18, -1, -5}, 2);
  m.surfaces = {std::move(s)};
  m.materials = {material("mc/mtl_sample_hands_woodland", kArmsImage)};
  m.lods = {{0, 1, 0}};
  m.mins = {4, -7, -10};
  m.maxs = {18, -1, -5};
  return m;
}

// A rotation about the outside game's y axis (the body's side) as a key.
std::array<std::int16_t, 4> pitch_key(float degrees) {
  const float h = degrees * 3.14159265f / 360.0f;
  return {0, static_cast<std::int16_t>(std::lround(std::sin(h) * 32767.0f)), 0,
          static_cast<std::int16_t>(std::lround(std::cos(h) * 32767.0f))};
}

struct ClipShape {
  const char* name;
  float drop = 0;     // the hips lowered by (inches)
  float swing = 0;    // the legs swing forward and back by (degrees)
  float travel = 0;   // root travel over the cycle (inches forward, 0: no root motion)
  bool loop = true;
};
const std::array<ClipShape, 22> kClips = {{
    {"pb_stand_alert"},
    {"pb_stand_shoot_walk_forward", 0, 15, 40},
    {"pb_combatrun_forward_loop", 0, 30, 70},
    {"pb_sprint", 0, 40, 100},
    {"pb_crouch_alert", 14},
    {"pb_crouch_run_forward", 14, 25, 45},
    {"pb_prone_aim", 34},
    // The map editor's figures: standing at ease, and a patrol's walk and idle.
    {"casual_stand_idle"},
    {"casual_stand_idle_twitch", 1},
    {"casual_stand_idle_twitchb", 2},
    {"patrol_bored_patrolwalk", 0, 20, 40},
    {"patrol_bored_idle", 1},
    // The headquarters hub's figures, workers and recruits.
    {"training_soldier_idle_a"},
    {"training_soldier_idle_b", 1},
    {"training_officer_idle", 2},
    {"training_laptop_idle", 14},
    {"combat_jog", 0, 25, 60},
    {"pb_prone_crawl", 34, 10, 20},
    {"pb_runjump_takeoff", 0, 20, 0, false},
    {"pb_crouch2prone", 20, 0, 0, false},
    {"pb_prone2crouchrun", 20, 0, 0, false},
    {"pb_runjump_land", 0, 10, 0, false},
}};

// The hub's models beside the team bodies: a black-kit figure, a woodland
// soldier's body and heads, and box stand-ins for its helicopter, truck and
// supply crate.
constexpr const char* kHubBodies[] = {"body_complete_sample_blackkit", "body_sp_dez_woodland_assault_a"};
constexpr const char* kHubHeads[] = {"head_sp_dez_woodland_1", "head_sp_dez_woodland_2", "head_sp_dez_woodland_3",
                                     "head_sp_dez_woodland_4", "head_sp_dez_woodland_5"};

testing::WrittenXAnim body_clip(const ClipShape& c, const std::vector<std::string>& strings) {
  testing::XAnimSpec spec;
  spec.numframes = 10;
  spec.framerate = 20;
  spec.loop = c.loop;
  testing::XAnimBoneSpec root;
  root.name = "j_mainroot";
  root.translation = testing::XAnimTranslation::Constant;
  root.constant = {0, 0, -c.drop};
  spec.bones.push_back(root);
  if (c.swing != 0) {
    for (auto [hip, sign] : {std::pair{"j_hip_ri", 1.0f}, {"j_hip_le", -1.0f}}) {
      testing::XAnimBoneSpec leg;
      leg.name = hip;
      leg.rotation = testing::XAnimRotation::Full;
      leg.rotation_frames = {0, 5, 10};
      leg.rotation_keys = {pitch_key(sign * c.swing), pitch_key(-sign * c.swing), pitch_key(sign * c.swing)};
      spec.bones.push_back(leg);
    }
  }
  if (c.travel > 0) {
    testing::XAnimDeltaTransSpec delta;
    delta.mins = {0, 0, 0};
    delta.scale = {1, 1, 1};
    delta.keys = {{0, 0, 0}, {static_cast<std::uint16_t>(c.travel), 0, 0}};
    delta.frames = {0, 10};
    spec.delta_trans = delta;
  }
  testing::WrittenXAnim written = testing::write_xanim_parts(spec);
  // Bone names point into the clip's own string table; the zone has one table for all.
  auto& names = written.data.names;
  for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
    const std::size_t own = names[i] | (std::size_t{names[i + 1]} << 8);
    const std::uint16_t zone = string_index(strings, written.script_strings.at(own));
    names[i] = static_cast<std::uint8_t>(zone);
    names[i + 1] = static_cast<std::uint8_t>(zone >> 8);
  }
  return written;
}

}  // namespace

const std::vector<std::string>& body_anim_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& c : kClips) out.emplace_back(c.name);
    return out;
  }();
  return names;
}

std::vector<std::string> with_body_script_strings(std::vector<std::string> strings) {
  for (const RigBone& b : kRig)
    if (std::find(strings.begin(), strings.end(), b.name) == strings.end()) strings.emplace_back(b.name);
  return strings;
}

// The sentry gun's tripod: three splayed legs and a head plate on one bone.
tw::ModelSpec tripod_model(const std::vector<std::string>& strings) {
  tw::ModelSpec m = box_model(kStreakTripod, false, strings, {-3, -3, 54}, {3, 3, 60});
  tw::SurfaceSpec& s = m.surfaces[0];
  add_box(s, {14, -1.5f, 0}, {17, 1.5f, 56}, 0);
  add_box(s, {-9, 11, 0}, {-6, 14, 56}, 0);
  add_box(s, {-9, -14, 0}, {-6, -11, 56}, 0);
  m.mins = {-9, -14, 0};
  m.maxs = {17, 14, 60};
  return m;
}

std::vector<tw::AssetEntry> body_asset_entries() {
  std::vector<tw::AssetEntry> out(4 + std::size(kHubBodies) + std::size(kHubHeads) + 5, tw::AssetEntry{kModelType});
  for (std::size_t i = 0; i < kClips.size(); ++i) out.push_back({kAnimType});
  return out;
}

void write_body_assets(tw::ZoneWriter& w, const std::vector<std::string>& strings) {
  tw::write_model(w, body_model(kAlliesBody, false, strings));
  tw::write_model(w, head_model(kAlliesHead, false, strings));
  tw::write_model(w, body_model(kAxisBody, true, strings));
  tw::write_model(w, head_model(kAxisHead, true, strings));
  for (const char* name : kHubBodies) tw::write_model(w, body_model(name, true, strings));
  for (const char* name : kHubHeads) tw::write_model(w, head_model(name, true, strings));
  tw::write_model(w, box_model(kHubHelicopter, false, strings, {-200, -60, -40}, {200, 60, 60}));
  tw::write_model(w, box_model(kHubTruck, true, strings, {-100, -40, 0}, {100, 40, 70}));
  tw::write_model(w, box_model(kHubCrate, false, strings, {-20, -14, 0}, {20, 14, 24}));
  tw::write_model(w, box_model(kStreakCrate, false, strings, {-20, -14, 0}, {20, 14, 24}));
  tw::write_model(w, tripod_model(strings));
  for (const ClipShape& c : kClips) testing::write_xanim_zone_asset(w, c.name, body_clip(c, strings));
}

namespace {

// A character model: bodies and heads by their prefixes.
void write_character_model(tw::ZoneWriter& w, const char* name, bool axis, const std::vector<std::string>& strings) {
  tw::write_model(w, std::string_view(name).starts_with("head_") ? head_model(name, axis, strings)
                                                                 : body_model(name, axis, strings));
}

// (model, opposing side) of the sample map's characters in the sea map's zone.
constexpr std::pair<const char*, bool> kSeaMapModels[] = {
    {"body_mp_spetsnaz", true},          {"head_mp_spetsnaz", true},          {"body_mp_dez_assault", false},
    {"body_complete_dez_support", false}, {"body_complete_marine_sniper", false}, {"body_complete_marine_assault", false},
    {"body_mp_spetsnaz_cqb", true},      {"head_mp_spetsnaz_cqb", true},      {"body_mp_spetsnaz_sniper", true},
    {"head_mp_spetsnaz_sniper", true},   {"body_mp_opfor_cqb", true},         {"head_mp_opfor_cqb", true},
    {"body_complete_opfor_assault", true}, {"body_complete_ultranat_support", true},
};

}  // namespace

std::vector<std::string> sea_map_character_models() {
  std::vector<std::string> out;
  for (const auto& [name, axis] : kSeaMapModels) out.emplace_back(name);
  return out;
}

std::vector<tw::AssetEntry> sea_map_character_entries() {
  return std::vector<tw::AssetEntry>(std::size(kSeaMapModels), tw::AssetEntry{kModelType});
}

void write_sea_map_characters(tw::ZoneWriter& w, const std::vector<std::string>& strings) {
  for (const auto& [name, axis] : kSeaMapModels) write_character_model(w, name, axis, strings);
}

std::vector<std::uint8_t> character_zone_image() {
  // (model, opposing side) of the map's characters.
  constexpr std::pair<const char*, bool> kModels[] = {
      {"body_mp_woodland_recon", false},  {"head_mp_woodland_recon", false},   {"body_mp_woodland_support", false},
      {"head_mp_woodland_support", false}, {"body_complete_dez_sniper", false}, {"body_mp_marine_cqb", false},
      {"head_mp_marine_cqb", false},       {"body_mp_spetsnaz_assault", true},  {"head_mp_spetsnaz_assault", true},
      {"body_mp_opfor_sniper", true},      {"body_complete_opfor_support", true}, {"body_complete_ultranat_assault", true},
      {"body_complete_ultranat_cqb", true},
  };
  tw::ZoneWriter w;
  const std::vector<std::string> strings = with_body_script_strings({"", "tag_view", "tag_weapon"});
  w.script_strings(strings);
  w.asset_list(std::vector<tw::AssetEntry>(std::size(kModels) + 1, tw::AssetEntry{kModelType}));
  for (const auto& [name, axis] : kModels) write_character_model(w, name, axis, strings);
  tw::write_model(w, arms_model(kCharacterArms, strings));
  return w.image();
}

std::vector<std::uint8_t> life_zone_image(std::string_view zone) {
  struct Clip {
    const char* name;
    float travel = 0;
  };
  std::vector<const char*> people = {kHubBodies[1]};
  for (const char* h : kHubHeads) people.push_back(h);
  std::vector<std::pair<const char*, std::pair<Vec3f, Vec3f>>> boxes;
  std::vector<Clip> clips;
  if (zone == kLifeZones[1]) {
    boxes = {{"bc_militarytent_wood_table", {{-20, -30, 0}, {20, 30, 30}}},
             {"com_chess", {{-6, -6, 0}, {6, 6, 1}}},
             {"com_cafe_chair", {{-8, -8, 0}, {8, 8, 34}}}};
    clips = {{"parabolic_chessgame_idle_a"}, {"parabolic_chessgame_idle_b"}, {"parabolic_guard_sleeper_idle"},
             {"parabolic_leaning_guy_smoking_idle"}, {"parabolic_leaning_guy_smoking_twitch"}};
  } else if (zone == kLifeZones[0]) {
    boxes = {{"german_sheperd_dog", {{-14, -5, 0}, {14, 5, 24}}}};
    clips = {{"german_shepherd_sitting_idle"}, {"german_shepherd_sitting_looking_idle"},
             {"german_shepherd_sitting_look_left"}, {"german_shepherd_sitting_look_right"},
             {"patrol_bored_patrolwalk", 60}, {"patrol_bored_idle"}, {"patrol_bored_idle_smoke"},
             {"patrol_bored_idle_cellphone"}, {"patrol_bored_twitch_stretch"}, {"patrol_bored_twitch_checkphone"},
             {"patrol_bored_walk_2_bored"}, {"patrol_bored_2_walk"}};
  } else {
    clips = {{"patrol_talking_walk_a", 40}, {"patrol_talking_walk_b", 40}};
  }
  tw::ZoneWriter w;
  const std::vector<std::string> strings = with_body_script_strings({""});
  w.script_strings(strings);
  std::vector<tw::AssetEntry> entries(people.size() + boxes.size(), tw::AssetEntry{kModelType});
  entries.insert(entries.end(), clips.size(), tw::AssetEntry{kAnimType});
  w.asset_list(entries);
  tw::write_model(w, body_model(people[0], false, strings));
  for (std::size_t i = 1; i < people.size(); ++i) tw::write_model(w, head_model(people[i], false, strings));
  for (const auto& [name, box] : boxes) tw::write_model(w, box_model(name, true, strings, box.first, box.second));
  for (const Clip& c : clips)
    testing::write_xanim_zone_asset(w, c.name, body_clip(ClipShape{c.name, 0, c.travel > 0 ? 20.0f : 0.0f, c.travel}, strings));
  return w.image();
}

std::vector<testing::QzdEntry> body_archive_entries() {
  return {{"images/" + image_of(false) + ".qzi", testing::solid_colour_qzi({110, 120, 80, 255}), true},
          {"images/" + image_of(true) + ".qzi", testing::solid_colour_qzi({150, 110, 70, 255}), true},
          {std::string("images/") + kArmsImage + ".qzi", testing::solid_colour_qzi({70, 95, 55, 255}), true}};
}

}  // namespace sample_install
