// The revolver's reload parts follow the reload.
#include "game/viewmodel/parts.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/world.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/weapons/state.hpp"

namespace viewmodel {
namespace {

models::Skeleton skeleton_of(std::vector<std::string> names) {
  models::Skeleton s;
  for (auto& n : names) {
    s.by_name[n] = s.bones.size();
    s.bones.push_back({eng::Transform{}, eng::Entity{}, n, glm::vec3(0)});
  }
  return s;
}

TEST(ViewModelParts, RevolverNames) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"357magnum_mp", true}, {"ulkor_357magnum", true}, {"ulkor_ulkor_357magnum_mp", true},
      {"357magnu", false},    {"x_357magnum", false},    {"ulkor_fal", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(has_reload_parts(name), want) << name;
}

TEST(ViewModelParts, HiddenUnlessReloading) {
  // No tag_spent4 or tag_spent5; a tag in another case is not the tag.
  models::Skeleton s = skeleton_of({"j_gun", "tag_speedloader", "tag_bullets", "tag_spent0", "tag_spent1",
                                    "tag_spent2", "tag_spent3", "TAG_SPENT4"});
  set_reload_parts(s, false);
  EXPECT_EQ(s.hidden, (std::vector<std::uint8_t>{0, 1, 1, 1, 1, 1, 1, 0}));
  set_reload_parts(s, true);
  EXPECT_EQ(s.hidden, (std::vector<std::uint8_t>(8, 0)));
  // A short flag list: showing leaves it, hiding lengthens it first.
  models::Skeleton short_flags = skeleton_of({"j_gun", "tag_speedloader"});
  set_reload_parts(short_flags, true);
  EXPECT_TRUE(short_flags.hidden.empty());
  set_reload_parts(short_flags, false);
  EXPECT_EQ(short_flags.hidden, (std::vector<std::uint8_t>{0, 1}));
}

// Each view model follows its own slot's pawn: the first player's pawn
// carries the LocalPlayer marker and slot 0, a further player's only its slot.
TEST(ViewModelParts, EachRootFollowsItsOwnSlotsPawn) {
  eng::World w;
  auto revolver = std::make_shared<weapons::WeaponStats>();
  revolver->name = "357magnum_mp";
  weapons::WeaponState idle = weapons::weapon_state_for(revolver), reloading = idle;
  reloading.busy = 1;
  w.spawn(movement::LocalPlayer{}, splitscreen::LocalSlot{0}, idle);
  w.spawn(splitscreen::LocalSlot{1}, reloading);
  const std::vector<std::string> bones = {"j_gun", "tag_speedloader"};
  models::Skeleton shown_before = skeleton_of(bones);
  shown_before.hidden = {0, 0};
  models::Skeleton hidden_before = skeleton_of(bones);
  hidden_before.hidden = {0, 1};
  const eng::Entity root0 = w.spawn(ViewModelRoot{}, ViewModelSlot{0}, shown_before);
  const eng::Entity root1 = w.spawn(ViewModelRoot{}, ViewModelSlot{1}, hidden_before);
  view_model_parts(w);
  EXPECT_EQ(w.get<models::Skeleton>(root0)->hidden, (std::vector<std::uint8_t>{0, 1}));  // idle: hidden
  EXPECT_EQ(w.get<models::Skeleton>(root1)->hidden, (std::vector<std::uint8_t>{0, 0}));  // reloading: shown
}

}  // namespace
}  // namespace viewmodel
