// The rifles' first-person clips as the game reads them from the shared
// zone: bone and note names resolve through the zone's own string table.
#include "tools/sample_install/vm_anims.hpp"

#include <gtest/gtest.h>

#include "drelk/xanim/generic.hpp"
#include "drelk/zone/reader.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace sample_install {
namespace {

TEST(VmAnims, TheReloadReadsBackWithItsBonesAndNotes) {
  auto zone = drelk::drelk_read_zone(common_mp_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  auto at = drelk::zone_find_asset(*zone, "viewmodel_sample_reload");
  ASSERT_TRUE(at);
  const auto* asset = std::get_if<drelk::GenericAsset>(&zone->assets[*at].value);
  ASSERT_NE(asset, nullptr);
  auto clip = drelk::decode_xanim_parts(asset->name, asset->value, zone->script_strings);
  ASSERT_TRUE(clip) << clip.error().to_string();
  std::vector<std::string> bones;
  for (const auto& b : clip->bones) bones.push_back(b.name);
  EXPECT_EQ(bones, (std::vector<std::string>{"tag_weapon", "j_wrist_le"}));
  ASSERT_EQ(clip->notifies.size(), 2u);
  EXPECT_EQ(clip->notifies[0].name, std::string("sndnt#") + kMagOutNote);
  EXPECT_EQ(clip->notifies[1].name, std::string("sndnt#") + kMagInNote);
  // 2.5 s, the sample rifle's reload time.
  EXPECT_FLOAT_EQ(clip->numframes / clip->framerate, 2.5f);
}

}  // namespace
}  // namespace sample_install
