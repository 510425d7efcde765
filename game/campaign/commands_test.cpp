#include "game/campaign/commands.hpp"

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "game/campaign/script.hpp"
#include "game/splitscreen/player_input.hpp"

namespace campaign::commands {
namespace {

namespace lvl = lsc::level;
using Cmds = std::vector<std::string>;

TEST(PlayerCommands, PressesBecomeCommandNamesInOrder) {
  struct Case {
    const char* name;
    bool use;
    std::vector<eng::KeyCode> pressed;  // newly pressed (and so held)
    std::vector<eng::KeyCode> held;     // held from an earlier frame
    std::vector<eng::MouseButton> mouse;
    float scroll;
    Cmds want;
  };
  using K = eng::KeyCode;
  const Case cases[] = {
      {"use and fire", true, {}, {}, {eng::MouseButton::left()}, 0, {"+activate", "+usereload", "+attack"}},
      {"aim", false, {}, {}, {eng::MouseButton::right()}, 0, {"+speed_throw", "+toggleads_throw", "+speed"}},
      {"wheel far", false, {}, {}, {}, -7.5f, {"weapnext"}},
      {"key 1 held", false, {}, {K::Digit1}, {}, 0, {"weapnext"}},
      {"wheel and key 1", false, {K::Digit1}, {}, {}, 1, {"weapnext"}},
      {"key table order", false, {K::KeyN, K::ShiftLeft, K::ControlLeft, K::KeyC, K::Space, K::KeyQ, K::KeyG, K::KeyV, K::KeyR},
       {}, {}, 0,
       {"+reload", "+melee", "+frag", "+smoke", "+gostand", "togglecrouch", "toggleprone", "+breath_sprint", "+actionslot 1"}},
      {"held keys are no presses", false, {}, {K::KeyR, K::KeyV}, {}, 0, {}},
      {"other keys", false, {K::KeyW, K::KeyF}, {}, {}, 0, {}},
  };
  for (const Case& c : cases) {
    splitscreen::PlayerInput in;
    for (K k : c.held) {
      in.keys.press(k);
      in.keys.clear();
    }
    for (K k : c.pressed) in.keys.press(k);
    for (const auto& b : c.mouse) in.mouse.press(b);
    in.scroll = c.scroll;
    EXPECT_EQ(input_commands(c.use, &in), c.want) << c.name;
  }
  // Without an input state only the use press reaches the scripts.
  EXPECT_EQ(input_commands(true, nullptr), (Cmds{"+activate", "+usereload"}));
  EXPECT_EQ(input_commands(false, nullptr), Cmds{});
}

// A pad's presses: the buttons its bindings press as keys and mouse buttons
// come through those; the left bumper and the left stick's click are read
// from the pad, in the key table's order, once however many ways they came.
TEST(PlayerCommands, PadPressesBecomeCommandNames) {
  using K = eng::KeyCode;
  using B = eng::GamepadButton;
  struct Case {
    const char* name;
    std::vector<K> keys;  // pressed into the input by the pad's bindings (or the keyboard)
    std::vector<B> pressed;
    std::vector<B> held;  // down since an earlier frame
    Cmds want;
  };
  const Case cases[] = {
      {"left bumper", {}, {B::LeftTrigger}, {}, {"+smoke"}},
      {"left stick click", {}, {B::LeftThumb}, {}, {"+breath_sprint"}},
      {"reload key and bumper in table order", {K::KeyR}, {B::LeftTrigger}, {}, {"+reload", "+smoke"}},
      {"the Q key and the bumper give one", {K::KeyQ}, {B::LeftTrigger}, {}, {"+smoke"}},
      {"held is no press", {}, {}, {B::LeftTrigger, B::LeftThumb}, {}},
      {"buttons the bindings turn into keys are not read twice", {}, {B::South, B::West, B::RightThumb}, {}, {}},
  };
  for (const Case& c : cases) {
    splitscreen::PlayerInput in;
    in.device = 0;
    for (K k : c.keys) in.keys.press(k);
    PadButtons pad;
    for (B b : c.held) pad.press(b);
    pad.clear();
    for (B b : c.pressed) pad.press(b);
    EXPECT_EQ(input_commands(false, &in, &pad), c.want) << c.name;
  }

  // The pad's use button is a use press in the frame it goes down.
  PadButtons pad;
  EXPECT_FALSE(pad_use_pressed(&pad));
  pad.press(B::West);
  EXPECT_TRUE(pad_use_pressed(&pad));
  EXPECT_TRUE(pad_use_held(&pad));
  pad.clear();
  EXPECT_FALSE(pad_use_pressed(&pad));
  EXPECT_TRUE(pad_use_held(&pad));
  EXPECT_FALSE(pad_use_pressed(nullptr));
}

// The player's pad is the one his input names, only while it comes from a pad.
TEST(PlayerCommands, ThePlayersPad) {
  eng::World world;
  eng::Gamepad gamepad;
  gamepad.buttons.press(eng::GamepadButton::West);
  const eng::Entity pad = world.spawn(gamepad);
  const eng::Entity not_a_pad = world.spawn(eng::Transform{});
  splitscreen::PlayerInput in;
  in.device = 0;
  in.pad_entity = pad;
  const PadButtons* buttons = player_pad_buttons(world, in);
  ASSERT_TRUE(buttons);
  EXPECT_TRUE(pad_use_pressed(buttons));
  in.pad_entity = not_a_pad;
  EXPECT_FALSE(player_pad_buttons(world, in));
  in.pad_entity.reset();
  EXPECT_FALSE(player_pad_buttons(world, in));
  in.pad_entity = pad;
  in.device = splitscreen::kKeyboardMouse;
  EXPECT_FALSE(player_pad_buttons(world, in));
}

TEST(PlayerCommands, FacingFollowsTheView) {
  constexpr float kQuarter = 1.5707964f;
  // (yaw, pitch) -> the level direction: yaw 0 looks along the level's +y.
  const std::pair<std::pair<float, float>, lvl::Vec3> cases[] = {
      {{0, 0}, {0, 1, 0}}, {{-kQuarter, 0}, {1, 0, 0}}, {{kQuarter, 0}, {-1, 0, 0}}, {{0, kQuarter}, {0, 0, 1}}};
  for (const auto& [view, want] : cases) {
    const lvl::Vec3 f = level_facing(view.first, view.second);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(f[i], want[i], 1e-5f) << view.first << " " << view.second;
  }
}

// A level with a damage trigger 40 inches ahead of the eye and a script
// that reports the commands it registered for.
struct Level {
  script::LevelRunner r{0, true};
  std::vector<std::string> lines;
  int frame = 0;

  Level() {
    setenv("LSC_PRINTLN", "", 1);
    r.vm.print_sink = [this](std::string_view l) { lines.push_back(std::string(l)); };
    EXPECT_TRUE(lsc::vm::lsc_compile_script(r.vm, "test/commands", R"(main() {
  p = getentarray("player", "classname")[0];
  p notifyoncommand("used", "+activate");
  p notifyoncommand("next", "weapnext");
  p notifyoncommand("swung", "+melee");
  p thread report("used");
  p thread report("next");
  p thread report("swung");
  g = getent("crate", "targetname");
  g waittill("damage", amount, attacker, dir, point, mod);
  print("crate", isplayer(attacker), mod);
}
report(what) {
  for (;;) {
    self waittill(what);
    print(what);
  }
})"));
    EXPECT_TRUE(lsc::vm::vm_link(r.vm).empty());
    const std::vector<lvl::EntityPairs> ents = {
        {{"classname", "trigger_damage"}, {"targetname", "crate"}, {"origin", "40 0 60"}}};
    r.level = lvl::level_load_map_entities(ents, {{}, {{-32, -32, 0}, {32, 32, 64}}});
    lvl::level_spawn_map_objects(r.level, r.vm, ents);
    auto shape = std::make_shared<lvl::BrushShape>();
    shape->pieces = {{{{1, 0, 0}, 8}, {{-1, 0, 0}, 8}, {{0, 1, 0}, 8}, {{0, -1, 0}, 8}, {{0, 0, 1}, 8}, {{0, 0, -1}, 8}}};
    lvl::level_entity_record_mut(r.level, 1)->brush = shape;
    const auto f = lsc::vm::vm_find_function(r.vm, "test/commands", "main");
    EXPECT_TRUE(f);
    if (f) lsc::vm::vm_thread_function(r.vm, *f, lsc::ScriptValue::of_object(r.vm.level_obj), {});
    step();
  }
  void step() {
    const double t = 0.05 * frame++;
    lvl::level_think_frame(r.level, r.vm, t);
    lsc::vm::vm_run_frame(r.vm, r.level, t);
  }
  void apply(const Cmds& cmds, const lvl::Vec3& facing, bool cycle) {
    lines.clear();
    apply_commands(r, cmds, {0, 0, 60}, facing, cycle);
    step();
  }
};

TEST(PlayerCommands, EveryCommandIsNotifiedAndMeleeStrikesAhead) {
  Level l;
  l.apply({"+attack", "+activate", "weapnext"}, {0, 1, 0}, false);
  EXPECT_EQ(l.lines, (Cmds{"lsc: used", "lsc: next"}));
  // Facing away, the swing misses the crate; facing it, the swing hits.
  l.apply({"+melee"}, {-1, 0, 0}, false);
  EXPECT_EQ(l.lines, (Cmds{"lsc: swung"}));
  l.apply({"+melee"}, {1, 0, 0}, false);  // the strike lands before the notify
  EXPECT_EQ(l.lines, (Cmds{"lsc: crate 1 MOD_MELEE", "lsc: swung"}));
}

TEST(PlayerCommands, NextWeaponCyclesTheScriptGunsOnlyWhenAsked) {
  struct Case {
    const char* name;
    Cmds guns;
    bool cycle;
    Cmds want;
    bool changed;
  };
  const Case cases[] = {
      {"three guns", {"m16", "beretta", "mp5"}, true, {"beretta", "mp5", "m16"}, true},
      {"driver off", {"m16", "beretta"}, false, {"m16", "beretta"}, false},
      {"one gun", {"m16"}, true, {"m16"}, false},
      {"none", {}, true, {}, false},
  };
  for (const Case& c : cases) {
    Level l;
    l.r.guns = c.guns;
    l.apply({"weapnext"}, {0, 1, 0}, c.cycle);
    EXPECT_EQ(l.r.guns, c.want) << c.name;
    EXPECT_EQ(l.r.guns_changed, c.changed) << c.name;
    EXPECT_EQ(l.r.level.current_weapon, c.changed ? std::optional(c.want.front()) : std::nullopt) << c.name;
    EXPECT_EQ(l.lines, (Cmds{"lsc: next"})) << c.name;  // notified whatever the list
  }
}

}  // namespace
}  // namespace campaign::commands
