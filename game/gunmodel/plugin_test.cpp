// The reflex dot requests turned into shared materials, and the choice of
// the reflection probe that gun surfaces reflect.
#include "game/gunmodel/gunmodel.hpp"

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/gunmodel/reflex.hpp"
#include "game/gunmodel/surfaces.hpp"

namespace gunmodel {
namespace {

TEST(GunProbes, NearestVisibleOfTheNearestEight) {
  const glm::vec3 cam(0, 0, 0);
  auto hidden_below = [](float d) { return [d](glm::vec3 from, glm::vec3 to) { return glm::distance(from, to) >= d; }; };
  std::vector<glm::vec3> line;
  for (int i = 1; i <= 9; ++i) line.push_back({static_cast<float>(i), 0, 0});
  // The nearest eight hidden, the ninth visible: the nearest is chosen.
  EXPECT_EQ(choose_probe(line, cam, hidden_below(9)), std::optional<std::size_t>(0));
  // A hidden nearest and a farther visible one.
  EXPECT_EQ(choose_probe(line, cam, hidden_below(3)), std::optional<std::size_t>(2));
  // Ties keep the list order; a probe at the camera is taken at once.
  const std::vector<glm::vec3> tie = {{0, 2, 0}, {2, 0, 0}, {0, 0, 0}};
  auto none_visible = [](glm::vec3, glm::vec3) { return false; };
  EXPECT_EQ(choose_probe(tie, cam, none_visible), std::optional<std::size_t>(2));
  const std::vector<glm::vec3> pair = {{3, 0, 0}, {0, 3, 0}};
  EXPECT_EQ(choose_probe(pair, cam, none_visible), std::optional<std::size_t>(0));
  EXPECT_FALSE(choose_probe({}, cam, none_visible));
}

TEST(ReflexDots, RequestsBecomeSharedMaterials) {
  eng::App app;
  app.world().init_resource<eng::Assets<eng::Image>>();
  app.world().init_resource<eng::Assets<ReflexMaterial>>();
  app.add_systems(eng::Update, apply_reflex_dots);
  eng::World& w = app.world();
  auto dot = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid(1, 1, {255, 0, 0, 255}));
  auto request = [&](std::uint8_t shape, std::uint8_t colour, std::uint8_t size) {
    ReflexDot r;
    r.dot = dot;
    r.dot_scale = {12, 14};
    r.shape = shape;
    r.colour = colour;
    r.size = size;
    return w.spawn(r);
  };
  const eng::Entity a = request(0, 1, 0), b = request(0, 1, 0), c = request(0, 9, 1), d = request(3, 4, 2);
  app.update();
  const auto* ma = w.get<eng::CustomMaterial3d>(a);
  ASSERT_TRUE(ma);
  EXPECT_FALSE(w.has<ReflexDot>(a));
  EXPECT_EQ(w.get<eng::CustomMaterial3d>(b)->material, ma->material);
  EXPECT_NE(w.get<eng::CustomMaterial3d>(c)->material, ma->material);
  const auto& store = w.resource<eng::Assets<ReflexMaterial>>();
  EXPECT_EQ(store.size(), 3u);
  const ReflexMaterial* m = store.get(ma->material);
  ASSERT_TRUE(m);
  ReflexParams p = reflex_params_of(*m);
  EXPECT_EQ(p.scale, glm::vec4(12, 14, 0, 0));
  EXPECT_EQ(p.style, glm::vec4(0, 1.0f, 0, 0));
  EXPECT_EQ(p.tint, glm::vec4(0.15f, 1.0f, 0.2f, 0));
  // Colour 9 draws green too; size code 1 is "Large".
  ReflexParams pc = reflex_params_of(*store.get(w.get<eng::CustomMaterial3d>(c)->material));
  EXPECT_EQ(pc.tint, p.tint);
  EXPECT_EQ(pc.style.y, 1.35f);
  ReflexParams pd = reflex_params_of(*store.get(w.get<eng::CustomMaterial3d>(d)->material));
  EXPECT_EQ(pd.style, glm::vec4(3, 0.75f, 0, 0));
  EXPECT_EQ(pd.tint, glm::vec4(1, 1, 1, 0));
  // No grain: the white image, so the dot is not dimmed.
  ASSERT_EQ(m->textures.size(), 2u);
  const eng::Image* grain = w.resource<eng::Assets<eng::Image>>().get(m->textures[1].asset);
  ASSERT_TRUE(grain);
  EXPECT_EQ(grain->data[0], 255);
  EXPECT_EQ(reticle_size_factor(7), 1.0f);
  EXPECT_EQ(reticle_style_key(3, 9, 2), 0x293);
}

}  // namespace
}  // namespace gunmodel
