/*
 * Tests the campaign lookups with literal names and assets built in memory. The weapon and loadout
 * checks compare plain values, while the player start check wraps a zone in a content object and
 * edits its entity text between two lookups.
 */
#include "game/content/campaign_lookups.hpp"

#include <gtest/gtest.h>

#include "game/content/content.hpp"

namespace content {
namespace {

TEST(CampaignLookups, WeaponKeysAndActorLoadouts) {
  // "weapon_ak74u_ak47" contains the text of two rows and shows that the earlier one wins.
  // "nothing" and "AK47" match no row and get the fallback.
  const std::pair<const char*, const char*> cases[] = {
      {"weapon_ak74u_ak47", "ak74u:"}, {"ak47_sp", "ak47:"}, {"miniuzi_sp", "uzi:"}, {"rpg_player", "ak47:"},
      {"m4_grunt", "m4:"},             {"winchester", "winchester1200:"}, {"nothing", "ak47:"}, {"AK47", "ak47:"}};
  for (const auto& [name, spec] : cases) EXPECT_EQ(campaign_weapon_key(name), spec) << name;
  auto actor = campaign_actor_loadout("ak47:");
  EXPECT_EQ(actor.name, "actor");
  ASSERT_EQ(actor.guns.size(), 2u);
  EXPECT_EQ(actor.guns[0], class_gun_entry("ak47:", "ak47"));
  EXPECT_EQ(actor.guns[1], class_gun_entry("beretta:", "M9"));
  EXPECT_EQ(campaign_actor_loadout("g3::").guns[0].display, "g3");
  EXPECT_EQ(campaign_actor_loadout("g3").guns[0].display, "g3");
}

drelk::ZoneAsset raw(std::string name, std::string text) {
  drelk::RawFileAsset r;
  r.name = std::move(name);
  r.bytes.assign(text.begin(), text.end());
  return {31, r};
}

TEST(CampaignLookups, ShockFilesAndPlayerStarts) {
  // The first two names differ in folder, separator and case but share the key "default", so the
  // later text "b" remains. "frag.shock.bak" does not end in ".shock" and is left out, which makes
  // two entries. The lone byte 0xFF is not valid UTF-8 and comes back as U+FFFD.
  const std::vector<drelk::ZoneAsset> assets = {raw("shock/Default.shock", "a"), raw("other\\default.shock", "b"),
                                                raw("shock/frag.shock.bak", "c"), raw("x/Flash.shock", "\xff")};
  auto shocks = collect_shock_files(assets);
  ASSERT_EQ(shocks.size(), 2u);
  EXPECT_EQ(shocks.at("default"), "b");
  EXPECT_EQ(shocks.at("flash"), "\xEF\xBF\xBD");

  EXPECT_FALSE(find_player_start(nullptr));
  auto zones = std::make_shared<std::vector<drelk::Zone>>(1);
  drelk::MapEntsAsset ents;
  ents.entity_string =
      "{\n\"classname\" \"info_player_start\"\n}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"1 2 3\"\n}\n";
  (*zones)[0].assets.push_back({15, ents});
  auto c = new_model_spawn_ctx(zones, nullptr);
  EXPECT_FALSE(find_player_start(&c));  // the first start has no origin
  // The text is changed in place and `c` is not built again, so the next lookup must see the new
  // entities through the shared zones.
  std::get<drelk::MapEntsAsset>((*zones)[0].assets[0].value).entity_string =
      "{\n\"classname\" \"info_player_start\"\n\"origin\" \"1 2 3\"\n\"angles\" \"0 45 0\"\n}\n";
  auto start = find_player_start(&c);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->first, (std::array<float, 3>{1, 2, 3}));
  // The yaw is the middle one of the three angles.
  EXPECT_EQ(start->second, 45.0f);
}

}  // namespace
}  // namespace content
