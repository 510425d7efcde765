/*
 * Checks the laptop screen from the bottom up: first the plain functions for cursor motion, map
 * fractions, buttons and marker offsets, then the systems run on a small match world. The plain
 * tests go through tables of cases with inputs and expected results. The system tests build a
 * LaptopWorld, run laptop_screen_update so that the screen flag comes up, set a cursor and a
 * button, and then run the pick. A finished or cancelled pick shows as the Selecting resource
 * being gone, and a called strike as a target in the pawn's HardpointInput.
 */
#include "game/ui/laptop_screen/laptop_screen.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/node.hpp"
#include "game/combat/pawn.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/laptop_screen_state.hpp"
#include "game/player/local_player.hpp"
#include "game/ui/hud/airstrike_map.hpp"
#include "game/player/aim.hpp"
#include "engine/core/time.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/modal.hpp"
#include "game/weapons/stats.hpp"

namespace ui::laptop_screen {
namespace {

// Stands for broken input. The cursor step must ignore it and the pick fraction must turn it into
// 0, so that it never reaches a world position.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A 4000-inch square map whose north-west corner lies at (1000, 2000) inches.
hud::Minimap square_map() {
  // East is +x and north is +y, so going down the map lowers y: the south-east corner lies at
  // (5000, -2000) inches and the centre at (3000, 0).
  hud::Minimap m;
  m.material = "compass_map_test";
  m.northwest = {1000, 2000};
  m.east = {1, 0};
  m.north = {0, 1};
  m.size = {4000, 4000};
  return m;
}

// Turns map inches into world metres at 0.0254 m per inch, with north becoming -z. The height is
// already in metres: at_inches(3000, 0, 3) is (76.2, 3, 0).
glm::vec3 at_inches(float x, float y, float height = 0) { return {x * 0.0254f, height, -y * 0.0254f}; }

// The map takes up x 120 to 520 and y 0 to 400 on the screen, so its centre is (320, 200) and the
// cursor is clamped to those edges.
TEST(LaptopScreen, CursorMovesByMouseAndStickInsideTheMap) {
  struct Case {
    const char* name;
    // Empty means that the laptop was just raised: the step then begins at the centre.
    std::optional<glm::vec2> stored;
    CursorStep step;
    glm::vec2 want;
  };
  // Fills only the mouse's part of a step, so that the stick adds nothing to the result.
  const auto mouse = [](glm::vec2 d, bool on, float sensitivity = 1) {
    CursorStep s;
    s.mouse = d;
    s.mouse_on = on;
    s.sensitivity = sensitivity;
    return s;
  };
  // The stick's counterpart: v is the deflection with up positive, dt the seconds it is held, and
  // k the laptop.stick scale.
  const auto stick = [](glm::vec2 v, float dt, float k = 1) {
    CursorStep s;
    s.stick = v;
    s.dt = dt;
    s.stick_scale = k;
    return s;
  };
  // Mouse motion counts by 0.5 and the sensitivity: 100 at sensitivity 2 moves 100 pixels, from
  // 300 to 400. A full stick moves 400 pixels a second, so a quarter second at scale 0.5 gives 50,
  // from 320 to 370. One second up would end at y -200 and is held at 0. If one axis is not a
  // number, the other one is dropped too.
  const std::vector<Case> cases = {
      {"raised: the centre", std::nullopt, CursorStep{}, {320, 200}},
      {"raised again: the centre, whatever came before", std::nullopt, mouse({40, 40}, true), {340, 220}},
      {"mouse times laptop.mouse and the sensitivity", glm::vec2(300, 100), mouse({100, -20}, true, 2), {400, 80}},
      {"far left stops at the map's edge", glm::vec2(300, 100), mouse({-5000, 0}, true), {120, 100}},
      {"far down stops at the bottom", glm::vec2(300, 100), mouse({0, 9000}, true), {300, 400}},
      {"the mouse does not count without its flag", glm::vec2(300, 100), mouse({100, 100}, false), {300, 100}},
      {"stick fully up for a second: the top edge", std::nullopt, stick({0, 1}, 1.0f), {320, 0}},
      {"stick right for a quarter second at laptop.stick 0.5", std::nullopt, stick({1, 0}, 0.25f, 0.5f), {370, 200}},
      {"motion that is not a number leaves it", glm::vec2(200, 50), mouse({kNan, 3}, true), {200, 50}},
  };
  for (const Case& c : cases) {
    const glm::vec2 got = laptop_cursor_step(c.stored, c.step);
    EXPECT_FLOAT_EQ(got.x, c.want.x) << c.name;
    EXPECT_FLOAT_EQ(got.y, c.want.y) << c.name;
  }
  // With the mouse flag clear the stick still moves it.
  CursorStep both = stick({0, -1}, 0.1f);
  // The 80 must be ignored because mouse_on is clear. The stick, held down for 0.1 s, adds 40
  // pixels to y: 200 becomes 240.
  both.mouse = {80, 0};
  EXPECT_EQ(laptop_cursor_step(glm::vec2(200, 200), both), glm::vec2(200, 240));
}

TEST(LaptopScreen, CursorToMapFractionAndGround) {
  struct Case {
    glm::vec2 cursor;
    glm::vec2 fraction;
  };
  // The fraction is (x - 120) / 400 and y / 400, clamped to 0 to 1: (220, 300) gives 100 / 400 =
  // 0.25 and 300 / 400 = 0.75. Points off the map land on its nearest edge.
  const std::vector<Case> cases = {
      {{320, 200}, {0.5f, 0.5f}}, {{520, 400}, {1, 1}}, {{700, 999}, {1, 1}},   {{120, 0}, {0, 0}},
      {{10, -30}, {0, 0}},        {{kNan, kNan}, {0, 0}}, {{220, 300}, {0.25f, 0.75f}},
  };
  const hud::Minimap m = square_map();
  for (const Case& c : cases) {
    const glm::vec2 f = laptop_pick_fraction(c.cursor);
    EXPECT_FLOAT_EQ(f.x, c.fraction.x) << c.cursor.x << "," << c.cursor.y;
    EXPECT_FLOAT_EQ(f.y, c.fraction.y) << c.cursor.x << "," << c.cursor.y;
  }
  // The far corner: east and south of the north-west corner by the map's size.
  const glm::vec2 far = hud::map_spot(m, 1, 1);
  // East adds the width, 1000 + 4000 = 5000 inches. South takes the height away, 2000 - 4000 =
  // -2000, and the change of sign for z makes that +50.8 m.
  EXPECT_NEAR(far.x, 5000 * 0.0254f, 1e-4f);
  EXPECT_NEAR(far.y, -(2000 - 4000) * 0.0254f, 1e-4f);
}

TEST(LaptopScreen, ButtonsAndWhenTheLaptopPicks) {
  struct Case {
    const char* name;
    PickButtons b;
    PickAction want;
  };
  // The flags stand in the order left click, right click, South, East, lower right trigger. Cancel
  // wins over select, so a press of both mouse buttons calls no strike.
  const std::vector<Case> cases = {
      {"nothing", {}, PickAction::None},
      {"left click", {true, false, false, false, false}, PickAction::Select},
      {"South", {false, false, true, false, false}, PickAction::Select},
      {"lower right trigger", {false, false, false, false, true}, PickAction::Select},
      {"right click", {false, true, false, false, false}, PickAction::Cancel},
      {"East", {false, false, false, true, false}, PickAction::Cancel},
      {"right and left click together cancel", {true, true, false, false, false}, PickAction::Cancel},
  };
  for (const Case& c : cases) EXPECT_EQ(laptop_pick_action(c.b), c.want) << c.name;

  struct Held {
    const char* item;
    std::uint8_t phase;
    bool held;
  };
  // Both the item and the phase decide: the two laptop items count up to phase 4, phase 5 is
  // already too late, and another item does not count in a phase where a laptop would.
  for (const Held& h : std::vector<Held>{{"airstrike_mp", 0, true},
                                         {"airstrike_mp", 4, true},
                                         {"airstrike_mp", 5, false},
                                         {"briefcase_bomb_mp", 2, true},
                                         {"radar_mp", 2, false}})
    EXPECT_EQ(laptop_held(h.item, h.phase), h.held) << h.item << " " << int(h.phase);

  const LaptopFacts all{true, true, true, true};
  EXPECT_TRUE(laptop_can_pick(all));
  // Clears one fact at a time, which shows that each of the four is needed on its own.
  for (int missing = 0; missing < 4; ++missing) {
    LaptopFacts f = all;
    bool* fields[] = {&f.held, &f.selecting_local, &f.minimap, &f.image};
    *fields[missing] = false;
    EXPECT_FALSE(laptop_can_pick(f)) << "fact " << missing << " missing";
  }
}

TEST(LaptopScreen, MarkerOffsetsAndSelectorSize) {
  const hud::Minimap m = square_map();
  // The offset is the marker's top left corner, its map position less half its size. The
  // north-west corner is at pixel (120, 0), so a 16 pixel marker starts at (112, -8); the offset
  // is not clamped to the map. The centre with 20 pixels gives (310, 190).
  EXPECT_EQ(laptop_marker_offset(m, at_inches(1000, 2000), 16), glm::vec2(112, -8));
  EXPECT_EQ(laptop_marker_offset(m, at_inches(3000, 0), 20), glm::vec2(310, 190));
  EXPECT_FLOAT_EQ(laptop_selector_half(m), 54);  // 540 of 4000 inches on 400 pixels
  hud::Minimap flat = m;
  flat.size = {0, 0};
  EXPECT_FLOAT_EQ(laptop_selector_half(flat), 540 * 400);  // a map without extent counts as 1 inch
}

// Records which markers changed in each frame.
struct Seen {
  // The counts add up over frames until the test resets them.
  int image_changes = 0;
  int node_changes = 0;
};
// What the placing system gets in the next frame. It is a resource so that the test can change the
// pawn between updates; no pawn means that the marker has nothing to show.
struct Feed {
  eng::Entity marker;
  std::optional<MarkerPawn> pawn;
  eng::render::ImageId image{7};
};

void place_from_feed(eng::World& world) {
  const Feed& f = world.resource<Feed>();
  laptop_marker_place(square_map(), 0, world, f.marker, f.pawn, 16, f.image);
}
// The queries look at all nodes and images in the world, not just the marker, so a needless write
// to another one would be counted as well.
void count_changes(eng::World& world) {
  Seen& seen = world.resource_mut<Seen>();
  seen.image_changes += static_cast<int>(world.query<const eng::ImageNode>(eng::Changed<eng::ImageNode>{}).count());
  seen.node_changes += static_cast<int>(world.query<const eng::Node>(eng::Changed<eng::Node>{}).count());
}

TEST(LaptopScreen, MarkersAreHiddenShownAndLeftAloneWhenNothingChanges) {
  eng::App app;
  // The chain makes the count run after the placing, so that it sees the writes of the same frame.
  app.add_systems(eng::Update, {place_from_feed, count_changes}).chain();
  eng::World& w = app.world();
  const eng::Entity root = w.spawn(eng::Node{});
  std::vector<eng::Entity> pool;
  auto commands = w.commands();
  laptop_marker_pool_spawn(0, 3, commands, root, eng::render::ImageId{1}, pool);
  // The spawns are only queued until here; the components read below exist once the commands are
  // applied.
  w.apply_commands();
  ASSERT_EQ(pool.size(), 3u);
  for (eng::Entity e : pool) {
    EXPECT_EQ(w.get<eng::Node>(e)->width, eng::Val::px(16));
    EXPECT_EQ(w.get<eng::ImageNode>(e)->image, eng::render::ImageId{1});
    EXPECT_EQ(w.get<eng::ChildOf>(e)->parent, root);
  }
  const eng::Entity marker = pool[1];
  w.insert_resource(Seen{});
  w.insert_resource(Feed{marker, std::nullopt});
  app.update();
  EXPECT_EQ(*w.get<eng::Visibility>(marker), eng::Visibility::Hidden);

  // The pawn stands on the map's north-west corner, so the marker goes to (112, -8), and the
  // feed's image 7 replaces the pool's image 1.
  w.resource_mut<Feed>().pawn = MarkerPawn{at_inches(1000, 2000), 0};
  app.update();
  EXPECT_EQ(*w.get<eng::Visibility>(marker), eng::Visibility::Inherited);
  EXPECT_EQ(w.get<eng::Node>(marker)->left, eng::Val::px(112));
  EXPECT_EQ(w.get<eng::Node>(marker)->top, eng::Val::px(-8));
  EXPECT_EQ(w.get<eng::ImageNode>(marker)->image, eng::render::ImageId{7});

  // A map without extent has no place for it: hidden.
  hud::Minimap flat = square_map();
  flat.size = {0, 0};
  // Passing no image leaves the marker's image as it is. Were it changed here, the last update
  // would have to write image 7 back, and the count would not be 0.
  laptop_marker_place(flat, 0, w, marker, MarkerPawn{at_inches(1000, 2000), 0}, 16, std::nullopt);
  EXPECT_EQ(*w.get<eng::Visibility>(marker), eng::Visibility::Hidden);
  laptop_marker_place(square_map(), 0, w, marker, MarkerPawn{at_inches(1000, 2000), 0}, 16, std::nullopt);
  EXPECT_EQ(*w.get<eng::Visibility>(marker), eng::Visibility::Inherited);

  // The same pawn and image again: nothing is written.
  w.resource_mut<Seen>() = Seen{};
  app.update();
  EXPECT_EQ(w.resource<Seen>().image_changes, 0);
  EXPECT_EQ(w.resource<Seen>().node_changes, 0);
}

// A match world: the local pawn holding the laptop, its selection open, the map and the screen image.
struct LaptopWorld {
  eng::World w;
  eng::Entity pawn;
  std::shared_ptr<weapons::WeaponStats> laptop = std::make_shared<weapons::WeaponStats>();
  // Without the image the world stands for a run with no renderer: the laptop is held and the
  // selection open, but the screen cannot come up.
  LaptopWorld(bool image) {
    laptop->name = "airstrike_mp";
    killstreaks::hands::HardpointHands h;
    h.weapon = laptop;
    h.phase = killstreaks::hands::HandsPhase::Hold;
    h.hold = true;
    // The height of 3 m matters: with no ground to hit, a pick takes its target's height from the
    // pawn.
    pawn = w.spawn(movement::LocalPlayer{}, combat::Pawn{}, eng::Transform::from_xyz(0, 3, 0),
                   killstreaks::HardpointInput{}, h);
    w.insert_resource(killstreaks::airstrike::Selecting{pawn});
    w.insert_resource(square_map());
    w.insert_resource(LaptopCursor{});
    w.insert_resource(eng::ButtonInput<eng::MouseButton>{});
    if (image) w.insert_resource(killstreaks::laptop_screen::LaptopImage{eng::render::ImageId{5}, eng::render::ImageId{6}});
  }
  void click(eng::MouseButton b) {
    auto& mouse = w.resource_mut<eng::ButtonInput<eng::MouseButton>>();
    // Clears earlier presses first, so that the given button is the only one a system can see.
    mouse.reset_all();
    mouse.press(b);
  }
};

// In split screen the screen is the first local player's (slot 0): it comes
// up for that player's laptop and its cursor follows that player's mouse,
// whatever order the engine keeps the local pawns in.
TEST(LaptopScreen, InSplitScreenTheScreenIsSlotZeros) {
  LaptopWorld lw(true);
  splitscreen::PlayerInput pad;
  pad.device = 0;
  // This pawn is in slot 1 and holds no laptop. It is spawned after the laptop's pawn, which gets
  // slot 0 only below.
  const eng::Entity second =
      lw.w.spawn(movement::LocalPlayer{}, combat::Pawn{}, splitscreen::LocalSlot{1}, pad);
  splitscreen::PlayerInput keyboard;
  keyboard.device = splitscreen::kKeyboardMouse;
  lw.w.insert(lw.pawn, splitscreen::LocalSlot{0}, keyboard);
  lw.w.run_system(laptop_screen_update);
  ASSERT_TRUE(player::laptop_screen::laptop_screen_on(lw.w));
  lw.w.insert_resource(eng::Time{});
  lw.w.insert_resource(eng::AccumulatedMouseMotion{{10, 0}});
  lw.w.run_system(laptop_cursor_update);
  const LaptopCursor& cursor = lw.w.resource<LaptopCursor>();
  ASSERT_EQ(cursor.present, 1u);
  // The cursor starts at the centre, x 320, and the mouse moved right by 10, so a larger x proves
  // that the motion of slot 0's mouse was used.
  EXPECT_GT(cursor.x, 320.0f) << "slot 0's mouse moves the cursor";
  // The second player's laptop does not bring the screen up.
  lw.w.insert_resource(killstreaks::airstrike::Selecting{second});
  lw.w.run_system(laptop_screen_update);
  EXPECT_FALSE(player::laptop_screen::laptop_screen_on(lw.w));
  player::laptop_screen::set_laptop_screen_on(lw.w, false);
}

TEST(LaptopScreen, TheLaptopTakesTheClickOnlyWhenItCanPick) {
  struct Case {
    const char* name;
    bool image;
    bool flat_map_cancels;
  };
  for (const Case& c : std::vector<Case>{{"with the screen image", true, false}, {"without a renderer", false, true}}) {
    LaptopWorld lw(c.image);
    lw.w.run_system(laptop_screen_update);
    EXPECT_EQ(player::laptop_screen::laptop_screen_on(lw.w), c.image) << c.name;
    // The flat map's right click cancels only while the laptop cannot pick.
    lw.click(eng::MouseButton::right());
    // Both maps listen for the right click. The flat map must leave it alone while the laptop can
    // pick, or one press would be handled twice.
    lw.w.run_system(hud::airstrike_map_click);
    EXPECT_EQ(!lw.w.has_resource<killstreaks::airstrike::Selecting>(), c.flat_map_cancels) << c.name;
  }
  // Put away: the flag clears.
  LaptopWorld lw(true);
  // RaiseGun comes after the phases that count as holding, so the screen goes off although the
  // selection is still open.
  lw.w.get_mut<killstreaks::hands::HardpointHands>(lw.pawn)->phase = killstreaks::hands::HandsPhase::RaiseGun;
  lw.w.run_system(laptop_screen_update);
  EXPECT_FALSE(player::laptop_screen::laptop_screen_on(lw.w));
}

TEST(LaptopScreen, PickCallsTheStrikeInOrCancels) {
  struct Case {
    const char* name;
    eng::MouseButton button;
    glm::vec2 cursor;
    // Empty for a cancel, which closes the selection without giving the pawn a target.
    std::optional<glm::vec3> target;
  };
  const std::vector<Case> cases = {
      // No ground below (no collision world): the pawn's own height.
      {"click at the far corner", eng::MouseButton::left(), {520, 400}, at_inches(5000, -2000, 3)},
      {"click at the centre", eng::MouseButton::left(), {320, 200}, at_inches(3000, 0, 3)},
      {"right click cancels", eng::MouseButton::right(), {320, 200}, std::nullopt},
  };
  for (const Case& c : cases) {
    LaptopWorld lw(true);
    lw.w.run_system(laptop_screen_update);
    ASSERT_TRUE(player::laptop_screen::laptop_screen_on(lw.w)) << c.name;
    // The leading 1 marks the cursor as present; without it the pick does nothing, as the end of
    // this test shows.
    lw.w.resource_mut<LaptopCursor>() = {1, c.cursor.x, c.cursor.y};
    lw.click(c.button);
    lw.w.run_system(laptop_target_pick);
    // Holds for a pick and for a cancel alike, since both end the selection.
    EXPECT_FALSE(lw.w.has_resource<killstreaks::airstrike::Selecting>()) << c.name;
    const auto& input = *lw.w.get<killstreaks::HardpointInput>(lw.pawn);
    ASSERT_EQ(input.target.has_value(), c.target.has_value()) << c.name;
    if (c.target) {
      EXPECT_NEAR(input.target->x, c.target->x, 1e-3f) << c.name;
      EXPECT_NEAR(input.target->y, c.target->y, 1e-3f) << c.name;
      EXPECT_NEAR(input.target->z, c.target->z, 1e-3f) << c.name;
      EXPECT_TRUE(input.pressed) << c.name;
      EXPECT_EQ(input.kind, killstreaks::StreakKind::Airstrike) << c.name;
    }
  }
  // Without a cursor nothing happens, and no button does nothing either.
  LaptopWorld lw(true);
  // The world's cursor is still the default one, not present, so the click below must leave the
  // selection open.
  lw.w.run_system(laptop_screen_update);
  lw.click(eng::MouseButton::left());
  lw.w.run_system(laptop_target_pick);
  EXPECT_TRUE(lw.w.has_resource<killstreaks::airstrike::Selecting>());
  lw.w.resource_mut<LaptopCursor>() = {1, 300, 300};
  lw.w.resource_mut<eng::ButtonInput<eng::MouseButton>>().reset_all();
  lw.w.run_system(laptop_target_pick);
  EXPECT_TRUE(lw.w.has_resource<killstreaks::airstrike::Selecting>());
  player::laptop_screen::set_laptop_screen_on(lw.w, false);
}

// The player's pad South picks at the cursor, unless a modal dialog holds
// the input (the bug report over the match): then the pick stays open.
TEST(LaptopScreen, ThePadPicksUnlessAModalDialogHoldsTheInput) {
  for (const bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "under a dialog" : "no dialog");
    LaptopWorld lw(true);
    lw.w.run_system(laptop_screen_update);
    ASSERT_TRUE(player::laptop_screen::laptop_screen_on(lw.w));
    lw.w.resource_mut<LaptopCursor>() = {1, 320, 200};
    eng::Gamepad pad;
    pad.buttons.press(eng::GamepadButton::South);
    splitscreen::PlayerInput input;
    // The player's input names its pad by entity, so the pad is spawned with South already pressed
    // and its entity is stored there.
    input.pad_entity = lw.w.spawn(std::move(pad));
    lw.w.insert(lw.pawn, input);
    lw.w.init_resource<state::ModalDialog>();
    lw.w.resource_mut<state::ModalDialog>().set("dialog", modal);
    lw.w.run_system(laptop_target_pick);
    // Under the dialog the press is held back entirely: the selection stays open and no target is
    // written. Without it both turn round.
    EXPECT_EQ(lw.w.has_resource<killstreaks::airstrike::Selecting>(), modal);
    EXPECT_EQ(lw.w.get<killstreaks::HardpointInput>(lw.pawn)->target.has_value(), !modal);
  }
}

// A scripted run's click (the streak harness's) picks as a left click at the
// cursor, and is taken once: the screen clears it.
TEST(LaptopScreen, AScriptedClickPicksOnceAsALeftClick) {
  LaptopWorld lw(true);
  lw.w.run_system(laptop_screen_update);
  lw.w.resource_mut<LaptopCursor>() = {1, 320, 200};
  lw.w.insert_resource(killstreaks::laptop_screen::ScriptedClick{true});
  lw.w.run_system(laptop_target_pick);
  // The pick itself must clear the flag, or the same click would pick again in the next run.
  EXPECT_FALSE(lw.w.resource<killstreaks::laptop_screen::ScriptedClick>().clicked);
  EXPECT_FALSE(lw.w.has_resource<killstreaks::airstrike::Selecting>());
  const auto& input = *lw.w.get<killstreaks::HardpointInput>(lw.pawn);
  ASSERT_TRUE(input.target);
  EXPECT_NEAR(input.target->x, at_inches(3000, 0, 3).x, 1e-3f);
  EXPECT_NEAR(input.target->z, at_inches(3000, 0, 3).z, 1e-3f);
  // Taken: a second selection is not picked without a new click.
  lw.w.insert_resource(killstreaks::airstrike::Selecting{lw.pawn});
  lw.w.run_system(laptop_target_pick);
  EXPECT_TRUE(lw.w.has_resource<killstreaks::airstrike::Selecting>());
  player::laptop_screen::set_laptop_screen_on(lw.w, false);
}

}  // namespace
}  // namespace ui::laptop_screen
