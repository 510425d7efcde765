// The laptop screen drawn offscreen: its UI tree renders into the screen
// image, and the laptop prop's screen quad shows that image to a camera.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "engine/ui/plugin.hpp"
#include "game/combat/pawn.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/killstreaks/props.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/laptop_screen/laptop_screen.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "game/weapons/stats.hpp"

namespace ui::laptop_screen {
namespace {

TEST(LaptopScreenRender, ThePropsScreenShowsTheMapBesideTheHintStrip) {
  const auto content = testing_support::sample_content();
  ASSERT_TRUE(content);
  eng::render::test::OffscreenApp fx(64, 64);
  fx.clear = {0, 0, 1, 1};
  fx.app.add_plugin<eng::UiPlugin>();
  fx.app.init_state<GameState>(GameState::InGame);
  eng::World& w = fx.world();
  ui_records_insert(w, ui_records_new(content, default_setting_pages(), StatsStore{}));
  w.init_resource<UiImageCaches>();
  laptop_screen_register(fx.app);
  const auto image = killstreaks::laptop_screen::laptop_screen_image(w);
  ASSERT_TRUE(image);

  // A white 4000-inch map; the player stands in its north-west corner, holding the laptop with a selection open.
  hud::Minimap m;
  m.material = "white";
  m.size = {4000, 4000};
  w.insert_resource(m);
  auto laptop = std::make_shared<weapons::WeaponStats>();
  laptop->name = "airstrike_mp";
  killstreaks::hands::HardpointHands hands;
  hands.weapon = laptop;
  hands.phase = killstreaks::hands::HandsPhase::Hold;
  const eng::Entity pawn =
      w.spawn(movement::LocalPlayer{}, combat::Pawn{}, eng::Transform::from_xyz(0, 0, 0), killstreaks::HardpointInput{}, hands);
  w.insert_resource(killstreaks::airstrike::Selecting{pawn});

  // The prop's screen, turned to face the camera 0.6 m ahead of it.
  const eng::Transform screen = killstreaks::hands::laptop_screen_transform();
  eng::Transform anchor;
  anchor.rotation = glm::inverse(screen.rotation);
  anchor.translation = glm::vec3(0, 0, -0.6f) - anchor.rotation * screen.translation;
  const eng::Entity holder = w.spawn(anchor, eng::Visibility::Inherited);
  auto commands = w.commands();
  killstreaks::hands::spawn_laptop_prop_screen(commands, holder, *image, eng::RenderLayers::layer(0),
                                               w.resource_mut<eng::Assets<eng::Mesh>>(),
                                               w.resource_mut<eng::Assets<eng::StandardMaterial>>());
  w.apply_commands();
  fx.camera();

  const auto img = fx.frame(4);
  ASSERT_TRUE(img);
  EXPECT_TRUE(player::laptop_screen::laptop_screen_on(w));
  // 0.6 m ahead at a 45-degree field of view the screen spans about 62 by 39 pixels about the centre.
  // The hint strip left of the map shows the map dimmed by the backdrop's tint (0.22, 0.26, 0.28).
  const glm::ivec3 strip = fx.rgb(*img, 7, 32);
  const glm::ivec3 map = fx.rgb(*img, 44, 24);    // on the map, away from the markers and the cursor
  const glm::ivec3 outside = fx.rgb(*img, 32, 3); // above the screen: the camera's clear colour
  EXPECT_NEAR(strip.r, 56, 6) << strip.r << "," << strip.g << "," << strip.b;
  EXPECT_NEAR(strip.g, 66, 6);
  EXPECT_NEAR(strip.b, 72, 6);
  EXPECT_GT(map.r, 200) << map.r << "," << map.g << "," << map.b;
  EXPECT_GT(map.g, 200);
  EXPECT_GT(map.b, 200);
  EXPECT_EQ(outside, glm::ivec3(0, 0, 255));
  EXPECT_EQ(fx.validation_errors(), 0u);
  player::laptop_screen::set_laptop_screen_on(w, false);
}

}  // namespace
}  // namespace ui::laptop_screen
