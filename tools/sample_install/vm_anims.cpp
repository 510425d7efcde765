/*
 * Turns a small table of hand-written key poses into animation assets for a zone. A clip passes
 * through three steps: its bone tracks are quantised into a spec, the spec is written out with
 * string numbers local to the clip, and those numbers are replaced by the zone's before the asset
 * is written. The zone's string table must therefore be extended with the clips' names before any
 * clip is written. The clip table drives the strings, the asset entries and the writing alike, so
 * a clip added there reaches all three.
 */
#include "tools/sample_install/vm_anims.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "testing/drelk/xanim/writer.hpp"

namespace sample_install {
namespace {

using Pose = std::array<float, 3>;  // inches, outside-game axes (x forward, y left, z up)
// A pose at a frame, counted from 0: a clip of 60 frames has its last key at 59 at the latest.
struct Key {
  std::uint16_t frame;
  Pose at;
};
// `keys` must hold at least one key, since bone_spec starts its extremes from the first.
struct BoneTrack {
  const char* bone;
  std::vector<Key> keys;
};
struct ClipSpec {
  const char* name;
  std::uint16_t frames;
  bool loop;
  std::vector<BoneTrack> bones;
  std::vector<std::pair<std::string, float>> notes;
};

// The hands' rest places (sample hands model): the gun's bone and the left wrist.
constexpr Pose kGun = {12, -5, -6};
constexpr Pose kWrist = {18, -2, -5};
constexpr Pose kView = {0, 0, 0};
constexpr Pose kGunLow = {10, -5, -16};
constexpr Pose kGunSprint = {9, -7, -10};
// Added to the gun's rest place this gives {12 - 1, -5 + 5, -6 + 2.6} = {11, 0, -3.4}: on the
// view's centre line and a little below the eye. A change to kGun needs a matching change here.
constexpr Pose kViewAimed = {-1, 5, 2.6f};

// Looping clips end on the pose they start with, so the wrap shows no jump. Clips that follow one
// another share their end poses in the same way: sprint_in ends on kGunSprint, where sprint_loop
// starts and ends and sprint_out begins.
const std::vector<ClipSpec>& clips() {
  static const std::vector<ClipSpec> c = {
      {"viewmodel_sample_idle", 60, true, {{"tag_weapon", {{0, kGun}, {30, {12, -5, -5.8f}}, {59, kGun}}}}, {}},
      {"viewmodel_sample_fire", 6, false, {{"tag_weapon", {{0, kGun}, {1, {10.6f, -5, -5.6f}}, {5, kGun}}}}, {}},
      {"viewmodel_sample_reload",
       75,
       false,
       {{"tag_weapon", {{0, kGun}, {15, {11, -4, -10}}, {60, {11, -4, -10}}, {74, kGun}}},
        {"j_wrist_le", {{0, kWrist}, {20, {14, -4, -14}}, {45, {14, -4, -14}}, {60, kWrist}}}},
       {{std::string("sndnt#") + kMagOutNote, 0.3f}, {std::string("sndnt#") + kMagInNote, 0.65f}}},
      {"viewmodel_sample_raise", 15, false, {{"tag_weapon", {{0, kGunLow}, {14, kGun}}}}, {}},
      {"viewmodel_sample_drop", 15, false, {{"tag_weapon", {{0, kGun}, {14, kGunLow}}}}, {}},
      {"viewmodel_sample_sprint_in", 6, false, {{"tag_weapon", {{0, kGun}, {5, kGunSprint}}}}, {}},
      {"viewmodel_sample_sprint_loop",
       20,
       true,
       {{"tag_weapon", {{0, kGunSprint}, {10, {9, -7.5f, -9.4f}}, {19, kGunSprint}}}},
       {}},
      {"viewmodel_sample_sprint_out", 6, false, {{"tag_weapon", {{0, kGunSprint}, {5, kGun}}}}, {}},
      {"viewmodel_sample_ads_fire", 5, false, {{"tag_weapon", {{0, kGun}, {1, {11.3f, -5, -5.8f}}, {4, kGun}}}}, {}},
      {"viewmodel_sample_ads_up", 10, false, {{"tag_view", {{0, kView}, {9, kViewAimed}}}}, {}},
      {"viewmodel_sample_ads_down", 10, false, {{"tag_view", {{0, kViewAimed}, {9, kView}}}}, {}},
  };
  return c;
}

// Anim slot -> clip name.
const std::vector<std::pair<int, const char*>>& slot_names() {
  // Several slots may share a clip, as 13, 14 and 18 do the raise. The names are repeated by hand
  // from clips() and nothing here checks them, so a renamed clip has to be renamed in both tables.
  static const std::vector<std::pair<int, const char*>> s = {
      {1, "viewmodel_sample_idle"},       {3, "viewmodel_sample_fire"},        {5, "viewmodel_sample_fire"},
      {9, "viewmodel_sample_reload"},     {10, "viewmodel_sample_reload"},     {13, "viewmodel_sample_raise"},
      {14, "viewmodel_sample_raise"},     {15, "viewmodel_sample_drop"},       {18, "viewmodel_sample_raise"},
      {19, "viewmodel_sample_drop"},      {22, "viewmodel_sample_sprint_in"},  {23, "viewmodel_sample_sprint_loop"},
      {24, "viewmodel_sample_sprint_out"}, {28, "viewmodel_sample_ads_fire"},  {31, "viewmodel_sample_ads_up"},
      {32, "viewmodel_sample_ads_down"},
  };
  return s;
}

}  // namespace

// Any bone not named here, "tag_view" among them, rests at the origin, so its keys are stored
// unchanged. A new bone that sits elsewhere in the hands model needs its own line, or its clips
// would add its place twice.
Pose vm_bone_rest(std::string_view bone) {
  if (bone == "tag_weapon") return kGun;
  if (bone == "j_wrist_le") return kWrist;
  return kView;
}

namespace {

// A translation track quantised to 16 bits between the keys' extremes. A
// clip's translation is added to the bone's place in the hands model, so the
// keys (written above as the bone's place in the pose) are stored as the
// offsets from there.
testing::XAnimBoneSpec bone_spec(const BoneTrack& t) {
  testing::XAnimBoneSpec b;
  b.name = t.bone;
  b.translation = testing::XAnimTranslation::Wide;
  const Pose rest = vm_bone_rest(t.bone);
  auto offset = [&](const Key& k) {
    Pose o;
    for (int a = 0; a < 3; ++a) o[a] = k.at[a] - rest[a];
    return o;
  };
  // The extremes are taken per axis over all keys, which gives each axis the full 16-bit range for
  // its own travel.
  Pose lo = offset(t.keys[0]), hi = lo;
  for (const Key& k : t.keys) {
    const Pose o = offset(k);
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], o[a]), hi[a] = std::max(hi[a], o[a]);
  }
  for (int a = 0; a < 3; ++a) {
    // A stored value q stands for mins + q * scale. In the reload the gun's height goes from -6 to
    // -10, as offsets 0 to -4: mins is -4, scale is 4 / 65535, and the two heights are stored as
    // 65535 and 0. An axis that does not move has scale 0; its keys are stored as 0, which avoids
    // a division by zero, and mins alone carries its value.
    b.mins[a] = lo[a];
    b.scale[a] = (hi[a] - lo[a]) / 65535.0f;
  }
  for (const Key& k : t.keys) {
    const Pose o = offset(k);
    b.translation_frames.push_back(k.frame);
    std::array<std::uint16_t, 3> q{};
    for (int a = 0; a < 3; ++a)
      q[a] = b.scale[a] > 0 ? static_cast<std::uint16_t>(std::lround((o[a] - lo[a]) / b.scale[a])) : 0;
    b.translation_keys.push_back(q);
  }
  return b;
}

testing::WrittenXAnim written(const ClipSpec& c) {
  testing::XAnimSpec spec;
  spec.numframes = c.frames;
  spec.framerate = 30;
  spec.loop = c.loop;
  for (const BoneTrack& t : c.bones) spec.bones.push_back(bone_spec(t));
  spec.notifies = c.notes;
  return testing::write_xanim_parts(spec);
}

// Throws when the string is absent, so a zone whose table was not extended first fails while being
// built. The result is 16 bits wide, so the index must be below 65536.
std::uint16_t index_in(const std::vector<std::string>& strings, const std::string& s) {
  auto it = std::find(strings.begin(), strings.end(), s);
  if (it == strings.end()) throw std::invalid_argument("script string missing: " + s);
  return static_cast<std::uint16_t>(it - strings.begin());
}

// The clip's own string numbers turned into the zone's.
void rebase_strings(testing::WrittenXAnim& x, const std::vector<std::string>& strings) {
  // Bone names are 16-bit numbers kept as byte pairs, low byte first: zone string 300 (0x012C) is
  // stored as 0x2C, 0x01. Run this once per clip, because a second pass would take the zone's
  // numbers for the clip's own.
  auto& names = x.data.names;
  for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
    const std::uint16_t own = static_cast<std::uint16_t>(names[i] | names[i + 1] << 8);
    const std::uint16_t zone = index_in(strings, x.script_strings.at(own));
    names[i] = static_cast<std::uint8_t>(zone & 0xFF);
    names[i + 1] = static_cast<std::uint8_t>(zone >> 8);
  }
  for (auto& n : x.data.notifies) n.name = index_in(strings, x.script_strings.at(static_cast<std::size_t>(n.name)));
}

}  // namespace

std::vector<std::string> with_vm_anim_strings(std::vector<std::string> strings) {
  // An empty table gets a first entry of its own, so that no clip name lands on index 0.
  if (strings.empty()) strings.push_back("");
  auto add = [&](const std::string& s) {
    // New names go at the end, so indices already handed out for the table stay valid. A name used
    // by many clips, such as "tag_weapon", is added once.
    if (std::find(strings.begin(), strings.end(), s) == strings.end()) strings.push_back(s);
  };
  for (const ClipSpec& c : clips()) {
    for (const BoneTrack& t : c.bones) add(t.bone);
    for (const auto& n : c.notes) add(n.first);
  }
  return strings;
}

std::vector<testing::drelk::AssetEntry> vm_anim_entries() {
  // Sized from clips(), so the number of entries matches the number of assets write_vm_anims
  // writes.
  return std::vector<testing::drelk::AssetEntry>(clips().size(), testing::drelk::AssetEntry{2});
}

void write_vm_anims(testing::drelk::ZoneWriter& w, const std::vector<std::string>& strings) {
  for (const ClipSpec& c : clips()) {
    testing::WrittenXAnim x = written(c);
    rebase_strings(x, strings);
    testing::write_xanim_zone_asset(w, c.name, x);
  }
}

void add_vm_anim_names(testing::drelk::GenStruct& def) {
  // Slot 1, for example, sets the field "szXAnims[1]" to the idle clip's name.
  for (const auto& [slot, name] : slot_names()) def.text(fmt::format("szXAnims[{}]", slot), name);
}

void add_vm_motion_values(testing::drelk::GenStruct& def) {
  def.f32("fHipIdleAmount", 30).f32("hipIdleSpeed", 1).f32("fAdsIdleAmount", 8).f32("adsIdleSpeed", 1.5f);
  def.f32("fIdleCrouchFactor", 0.6f).f32("fIdleProneFactor", 0.3f).f32("fAdsBobFactor", 0.1f);
}

}  // namespace sample_install
