// The revolver's reload parts follow the reload.
#include "game/viewmodel/parts.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace viewmodel
