// The scope views' cascade limit: the switch's text and the cameras it
// applies to.
#include "game/scope_shadows/scope_shadows.hpp"

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/render/blocks.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/ui/scope/scope_camera.hpp"
#include "game/scope3d/scope_camera.hpp"
#include "testing/scoped_env.hpp"

namespace scope_shadows {
namespace {

TEST(ScopeShadows, SwitchText) {
  using L = std::optional<std::uint32_t>;
  const std::pair<std::optional<std::string_view>, L> cases[] = {
      {std::nullopt, std::nullopt}, {"", std::nullopt},   {"two", std::nullopt}, {"-1", std::nullopt},
      {"1.5", std::nullopt},        {" 1", std::nullopt}, {"4294967296", std::nullopt},
      {"0", 0u},                    {"1", 1u},            {"+2", 2u},            {"4294967295", 4294967295u},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_cascade_limit(text), want) << text.value_or("(unset)");
}

TEST(ScopeShadows, AViewKeepsOnlyItsNearestCascades) {
  eng::render::LightData sun;
  sun.kind = eng::render::LightKind::Directional;
  sun.direction = glm::normalize(glm::vec3(-1, -2, -1));
  sun.shadows = true;
  const std::vector<eng::render::LightData> lights = {sun};
  eng::render::CameraView cam;
  for (std::uint32_t limit : {4u, 1u, 0u}) {
    eng::render::ShadowContext ctx{&cam, 1.5f, 1024, limit};
    std::vector<eng::render::ShadowView> views;
    const eng::render::PackedLights packed = eng::render::pack_lights(lights, 1, {0, 0, 0}, {0, 0, 0}, &ctx, &views);
    EXPECT_EQ(views.size(), limit) << limit;
    EXPECT_EQ(packed.block.directional[0].shadow.x, limit > 0 ? 1u : 0u) << limit;
  }
}

// Each game reads the switch as it is built, one after another in the same
// process: the scope cameras (2-D and 3-D) get the game's own limit, the
// main camera none, and a game built without the switch limits nothing.
TEST(ScopeShadows, EachGameLimitsItsScopeCamerasByItsOwnSwitch) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> scopes;
  };
  for (const Case& c : {Case{"2", 2u}, Case{nullptr, std::nullopt}, Case{"0", 0u}}) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    const ::testing::ScopedEnv limit("TARNWICK_LENSCASCADES", c.text);
    eng::App app;
    app.add_plugin<ScopeShadowsPlugin>();
    eng::World& world = app.world();
    const eng::Entity main = world.spawn(eng::Camera{});
    const eng::Entity flat = world.spawn(eng::Camera{}, ui::scope::ScopeCamera{});
    const eng::Entity solid = world.spawn(eng::Camera{}, scope3d::ScopeCamera3d{});
    world.run_schedule(eng::PostUpdate);
    const auto limit_of = [&](eng::Entity e) -> std::optional<std::uint32_t> {
      const auto* have = world.get<eng::ShadowCascadeLimit>(e);
      return have ? std::optional(have->max) : std::nullopt;
    };
    EXPECT_EQ(limit_of(flat), c.scopes);
    EXPECT_EQ(limit_of(solid), c.scopes);
    EXPECT_EQ(limit_of(main), std::nullopt);
  }
}

}  // namespace
}  // namespace scope_shadows
