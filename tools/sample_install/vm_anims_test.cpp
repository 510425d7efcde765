// The rifles' first-person clips as the game reads them from the shared
// zone: bone and note names resolve through the zone's own string table.
#include "tools/sample_install/vm_anims.hpp"

#include <gtest/gtest.h>

#include "drelk/xanim/generic.hpp"
#include "drelk/xanim/sample.hpp"
#include "drelk/zone/reader.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace sample_install {
namespace {

drelk::DecodedAnim read_clip(const drelk::Zone& zone, const char* name) {
  auto at = drelk::zone_find_asset(zone, name);
  EXPECT_TRUE(at) << name;
  if (!at) return {};
  const auto* asset = std::get_if<drelk::GenericAsset>(&zone.assets[*at].value);
  EXPECT_NE(asset, nullptr) << name;
  if (!asset) return {};
  auto clip = drelk::decode_xanim_parts(asset->name, asset->value, zone.script_strings);
  EXPECT_TRUE(clip) << clip.error().to_string();
  return clip ? *clip : drelk::DecodedAnim{};
}

// Where a clip puts a bone at a frame: its place in the hands model plus the
// clip's translation (the place alone when the clip does not move it).
std::array<float, 3> bone_at(const drelk::DecodedAnim& clip, const char* bone, float frame) {
  std::array<float, 3> at = vm_bone_rest(bone);
  for (const auto& b : clip.bones)
    if (b.name == bone)
      if (auto t = drelk::xanim_sample_trans(b.translation, frame))
        for (int a = 0; a < 3; ++a) at[a] += (*t)[a];
  return at;
}

TEST(VmAnims, TheReloadReadsBackWithItsBonesAndNotes) {
  auto zone = drelk::drelk_read_zone(common_mp_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  auto clip = std::optional(read_clip(*zone, "viewmodel_sample_reload"));
  std::vector<std::string> bones;
  for (const auto& b : clip->bones) bones.push_back(b.name);
  EXPECT_EQ(bones, (std::vector<std::string>{"tag_weapon", "j_wrist_le"}));
  ASSERT_EQ(clip->notifies.size(), 2u);
  EXPECT_EQ(clip->notifies[0].name, std::string("sndnt#") + kMagOutNote);
  EXPECT_EQ(clip->notifies[1].name, std::string("sndnt#") + kMagInNote);
  // 2.5 s, the sample rifle's reload time.
  EXPECT_FLOAT_EQ(clip->numframes / clip->framerate, 2.5f);
}

// At the hip the gun stays in the hands' grip; aimed, the rig brings the gun
// under the eye on the view's centre line, its top just below the eye.
TEST(VmAnims, TheGunSitsInTheHandsAtTheHipAndUnderTheEyeAimed) {
  auto zone = drelk::drelk_read_zone(common_mp_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  const drelk::DecodedAnim idle = read_clip(*zone, "viewmodel_sample_idle");
  const drelk::DecodedAnim aim = read_clip(*zone, "viewmodel_sample_ads_up");
  const std::array<float, 3> hip = bone_at(idle, "tag_weapon", 0);
  const std::array<float, 3> rest = vm_bone_rest("tag_weapon");
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(hip[a], rest[a], 0.01f) << "axis " << a;
  const std::array<float, 3> view = bone_at(aim, "tag_view", aim.numframes - 1.0f);
  const float forward = hip[0] + view[0], left = hip[1] + view[1], up = hip[2] + view[2];
  EXPECT_NEAR(left, 0.0f, 0.05f);
  EXPECT_GT(forward, 8.0f);
  EXPECT_LT(forward, 14.0f);
  EXPECT_GT(up, -4.0f);
  EXPECT_LT(up, -2.5f);
}

}  // namespace
}  // namespace sample_install
