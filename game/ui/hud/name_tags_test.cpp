#include "game/ui/hud/name_tags.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ui/hud/panel_test_support.hpp"

namespace ui::hud {
namespace {

using testing_support::PanelFixture;

// A sighting run through frames 0.05 s apart, visible from `seen_from` until
// `lost_at`; the alpha at the probe time.
struct Timeline {
  bool enemy;
  float seen_from, lost_at;
  float probe;
  std::optional<float> alpha;
};

TEST(NameTags, OpacityFollowsTheSighting) {
  const std::vector<Timeline> cases = {
      // An enemy needs a quarter second under the crosshair, then fades within 0.25 s.
      {true, 0.0f, 10.0f, 0.2f, std::nullopt},
      {true, 0.0f, 10.0f, 0.3f, 1.0f},
      {true, 0.0f, 0.32f, 0.4f, 0.6f},
      {true, 0.0f, 0.32f, 0.6f, std::nullopt},
      {true, 0.0f, 0.22f, 0.3f, std::nullopt},  // held too briefly: never tagged
      // A team-mate is tagged at once and fades over 1.5 s after it is lost.
      {false, 0.0f, 10.0f, 0.0f, 1.0f},
      {false, 0.0f, 1.02f, 1.75f, 0.5f},
      {false, 0.0f, 1.02f, 2.55f, std::nullopt},
      // Never seen: no tag.
      {false, 100.0f, 100.0f, 5.0f, std::nullopt},
  };
  for (const Timeline& c : cases) {
    Sighting s{0, kNever, false};
    std::optional<float> alpha;
    for (int frame = 0; frame <= 600; ++frame) {
      const float t = static_cast<float>(frame) * 0.05f;
      if (t > c.probe + 1e-4f) break;
      sighting_update(s, t >= c.seen_from && t < c.lost_at, t);
      alpha = name_tag_alpha(s, c.enemy, t);
    }
    SCOPED_TRACE(::testing::Message() << "enemy " << c.enemy << " lost at " << c.lost_at << " probe " << c.probe);
    ASSERT_EQ(alpha.has_value(), c.alpha.has_value());
    if (alpha) {
      EXPECT_NEAR(*alpha, *c.alpha, 1e-4f);
    }
  }
}

TEST(NameTags, TeammateSight) {
  const glm::vec3 cam{0, 0, 0}, fwd{0, 0, -1};
  struct Case {
    glm::vec3 anchor;
    std::optional<float> blocked;
    bool seen;
  };
  const std::vector<Case> cases = {
      {{0, 0, -10}, std::nullopt, true},
      {{0, 0, 10}, std::nullopt, false},     // behind the camera
      {{0, 0, -255}, std::nullopt, false},   // beyond 254 m
      {{0, 0, -10}, 9.9f, false},            // a wall in front of it
      {{0, 0, -10}, 9.96f, true},            // a hit at the anchor itself
  };
  for (const Case& c : cases)
    EXPECT_EQ(teammate_in_sight(cam, fwd, c.anchor, c.blocked), c.seen) << c.anchor.z << " " << c.blocked.value_or(-1);
}

TEST(NameTags, DistanceFactorAndPruning) {
  EXPECT_FLOAT_EQ(tag_distance_factor(5 / 0.0254f), 1);
  EXPECT_NEAR(tag_distance_factor(640), 0.8f, 1e-6f);
  EXPECT_FLOAT_EQ(tag_distance_factor(30 / 0.0254f), 0.6f);

  std::map<std::pair<std::uint64_t, eng::Entity>, Sighting> s;
  s[{0, eng::Entity{1, 0}}] = {0, 0, false};      // 10 s stale
  s[{0, eng::Entity{2, 0}}] = {0, 0.5f, false};   // 9.5 s
  s[{1, eng::Entity{3, 0}}] = {0, kNever, false};  // never seen
  sightings_prune(s, 10);
  EXPECT_EQ(s.size(), 2u);
  EXPECT_FALSE(s.contains({0, eng::Entity{1, 0}}));
}

TEST(NameTags, DrawShowsTheViewsTagsWithRankBadges) {
  PanelFixture fx;
  const std::vector<NameTag> tags = {
      {"Alpha", 0, std::pair<std::uint32_t, std::uint32_t>{0, 2}, {0, 0, -5}, kTagFriendly, 1},
      {"Other view", 1, std::nullopt, {0, 0, -5}, kTagEnemy, 1},
      {"Behind", 0, std::nullopt, {0, 0, 5}, kTagEnemy, 1},
      {"Faded", 0, std::pair<std::uint32_t, std::uint32_t>{3, 0}, {0, 0, -8}, kTagEnemy, 0},
  };
  const auto project = [](glm::vec3 p) -> std::optional<glm::vec2> {
    if (p.z >= 0) return std::nullopt;
    return glm::vec2(320 + p.x, 200);
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> icons;
  const auto icon = [&](std::uint32_t r, std::uint32_t p) {
    icons.push_back({r, p});
    return std::string("rank_icon");
  };
  HudPainter painter = fx.painter();
  draw_name_tags(painter, tags, 0, {0, 0, 0}, project, icon);
  // Only the first tag of view 0 that projects and is visible draws: its text, "1" and the icon.
  EXPECT_EQ(fx.text_strings(), (std::vector<std::string>{"Alpha", "1"}));
  const auto img = fx.images_named("rank_icon");
  ASSERT_EQ(img.size(), 1u);
  const draw::Text* name = fx.text("Alpha");
  const draw::Text* number = fx.text("1");
  ASSERT_TRUE(name && number);
  // 13 pixels at 5 m in a 480-pixel view: the normal font (16 pixels) at 13/16.
  EXPECT_NEAR(name->scale, 13.0f / 16.0f, 1e-5f);
  EXPECT_FLOAT_EQ(img[0].w, 0.9f * 13);
  // icon, a gap of one pixel, the number.
  EXPECT_NEAR(img[0].x + img[0].w + 1, number->x, 1e-3f);
  EXPECT_NEAR(img[0].y, 200 - 0.85f * 0.9f * 13, 1e-3f);
  EXPECT_EQ(icons.size(), 2u);  // the faded tag still lays out its badge
  EXPECT_EQ(icons[0], (std::pair<std::uint32_t, std::uint32_t>{0, 2}));
}

}  // namespace
}  // namespace ui::hud
