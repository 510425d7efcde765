// The scope views' cascade limit: the switch's text and the cameras it
// applies to.
#include "game/scope_shadows/scope_shadows.hpp"

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/render/blocks.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/ui/scope/scope_camera.hpp"
#include "game/scope3d/scope_camera.hpp"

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

}  // namespace
}  // namespace scope_shadows
