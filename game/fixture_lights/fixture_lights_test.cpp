// Which models are switched-on lamps, and where their light sits.
#include "game/fixture_lights/fixture_lights.hpp"

#include <gtest/gtest.h>

namespace fixture_lights {
namespace {

TEST(FixtureLights, LampNames) {
  // The lightning and lighthouse rows contain "lamp" and end in "_on" yet must give none, so a
  // test for those two parts alone is not enough. The upper-case row covers the lower-case
  // comparison.
  struct Row {
    const char* name;
    std::optional<LampKind> kind;
  } const rows[] = {
      {"com_desk_lamp_on", LampKind::Other},      {"ch_fluo_tube_on", LampKind::Fluorescent},
      {"COM_LANTERN_ON", LampKind::Other},         {"com_desk_lamp_off", std::nullopt},
      {"lightning_rod_lamp_on", std::nullopt},     {"lighthouse_lamp_on", std::nullopt},
      {"barrel_on", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(lamp_kind(r.name), r.kind) << r.name;
}

TEST(FixtureLights, LightSixInchesBelowTheBoxScaledAndTurned) {
  drelk::XModelAsset model;
  model.mins = {-10, -10, 20};
  model.maxs = {10, 10, 40};
  drelk::StaticModelInstance inst;
  inst.origin = {100, 0, 200};
  inst.axis = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  inst.scale = 2;
  glm::vec3 p = lamp_light_position(model, inst);
  EXPECT_NEAR(p.y, (200 + 2 * 14) * 0.0254f, 1e-4f);
  // The box is centred on x, so x is just the origin: 100 inches, or 2.54 m. The map's z has
  // become the engine's y.
  EXPECT_NEAR(p.x, 100 * 0.0254f, 1e-4f);
  // Upside down: the offset turns with the model.
  inst.axis = {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  // The axes above are a half turn about x, with y and z both negated, so this is a rotation and
  // not a mirror image.
  inst.scale = 1;
  p = lamp_light_position(model, inst);
  EXPECT_NEAR(p.y, (200 - 14) * 0.0254f, 1e-4f);
}

}  // namespace
}  // namespace fixture_lights
