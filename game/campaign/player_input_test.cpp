/*
 * Follows held buttons from the devices to a running level script. Buttons become an ordered list
 * of command names, script_input_frame merges these with the aim, the stance and any forced
 * values, and write_script_input hands the result to the level, where a script polls it. The first
 * three tests check the single steps without a VM; the last runs a script frame by frame, so there
 * the order of write, think and run matters.
 */
#include "game/campaign/player_input.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "game/campaign/commands.hpp"
#include "game/splitscreen/player_input.hpp"
#include "lsc/vm.hpp"

namespace campaign::input {
namespace {

using Names = std::vector<std::string>;

TEST(HeldCommands, OrderAndTheAimRule) {
  struct Case {
    const char* name;
    HeldButtons held;
    float ads;
    Names want;
  };
  // The aim must pass 0.5, not just reach it: 0.51 adds +speed_throw while 0.5 does not. Button
  // and aim feed the same command, so full aim with the button held still yields one entry.
  const Case cases[] = {
      {"nothing", {}, 0.0f, {}},
      {"every button", {true, true, true, true, true, true}, 0.0f,
       {"+attack", "+speed_throw", "+activate", "+melee", "+frag", "+smoke"}},
      {"aim above half without the button", {.use = true}, 0.51f, {"+speed_throw", "+activate"}},
      {"aim at exactly half is not held", {.fire = true}, 0.5f, {"+attack"}},
      {"button and full aim give one command", {.aim = true, .smoke = true}, 1.0f, {"+speed_throw", "+smoke"}},
  };
  for (const Case& c : cases) EXPECT_EQ(held_commands(c.held, c.ads), c.want) << c.name;
}

TEST(ScriptInputFrame, AForcedAimIsRaisedAndAForcedStanceReplacesTheMovers) {
  ForcedInput forced;
  forced.ads = true;
  forced.throw_kind = 2;
  forced.stance = "prone";
  const ScriptInput in = script_input_frame({}, 0.2f, 1, forced);
  EXPECT_TRUE(in.force_ads);
  EXPECT_FLOAT_EQ(in.ads, 0.6f);
  EXPECT_EQ(in.force_throw, 2);
  EXPECT_EQ(in.stance, "prone");
  // No button is held and the raw aim of 0.2 is below half, so this command can come only from the
  // forced aim.
  EXPECT_EQ(in.held, Names{"+speed_throw"});
  forced.ads = false;
  EXPECT_FLOAT_EQ(script_input_frame({}, 0.2f, 1, forced).ads, 0.2f);

  const ScriptInput own = script_input_frame({}, 0.9f, 1, {});
  EXPECT_FALSE(own.force_ads);
  EXPECT_FLOAT_EQ(own.ads, 0.9f);  // the aim is only ever raised
  EXPECT_EQ(own.stance, "crouch");
  EXPECT_EQ(stance_name(7), "prone");  // past prone stays prone
}

// A level script waiting for the use button: it hears it only in the frames
// the player's input holds it, with the stance and aim of that frame.
// The held commands from the keyboard and mouse and from a pad: a pad holds
// most buttons as the keys and mouse buttons its bindings keep pressed (the
// triggers as the mouse buttons, R3 as V, the right bumper as G); its use
// (West) and special-grenade (left bumper) buttons are read from the pad.
TEST(HeldCommands, FromTheKeyboardAndMouseAndFromAPad) {
  using K = eng::KeyCode;
  using B = eng::GamepadButton;
  struct Case {
    const char* name;
    bool pad_device;
    std::vector<K> keys;
    std::vector<eng::MouseButton> mouse;
    std::vector<B> pad;
    bool forced_fire;
    Names want;
  };
  const Case cases[] = {
      {"keyboard use and smoke", false, {K::KeyF, K::KeyQ}, {}, {}, false, {"+activate", "+smoke"}},
      {"mouse fire and aim", false, {}, {eng::MouseButton::left(), eng::MouseButton::right()}, {}, false,
       {"+attack", "+speed_throw"}},
      {"pad use button", true, {}, {}, {B::West}, false, {"+activate"}},
      {"pad left bumper", true, {}, {}, {B::LeftTrigger}, false, {"+smoke"}},
      {"pad keys held by its bindings", true, {K::KeyV, K::KeyG}, {eng::MouseButton::left()}, {}, false,
       {"+attack", "+melee", "+frag"}},
      {"keyboard beside the pad", true, {K::KeyF}, {}, {B::LeftTrigger}, false, {"+activate", "+smoke"}},
      {"pad buttons without a command", true, {}, {}, {B::South, B::North, B::DPadUp}, false, {}},
      {"the driver's trigger", false, {}, {}, {}, true, {"+attack"}},
  };
  for (const Case& c : cases) {
    splitscreen::PlayerInput in;
    in.device = c.pad_device ? std::uint8_t{0} : splitscreen::kKeyboardMouse;
    for (K k : c.keys) in.keys.press(k);
    for (const auto& b : c.mouse) in.mouse.press(b);
    commands::PadButtons pad;
    for (B b : c.pad) pad.press(b);
    EXPECT_EQ(held_commands(held_buttons(&in, c.pad_device ? &pad : nullptr, c.forced_fire), 0.0f), c.want) << c.name;
  }
  // With neither an input nor a pad, the result rests on the forced fire flag alone.
  EXPECT_EQ(held_commands(held_buttons(nullptr, nullptr, true), 0.0f), Names{"+attack"});
  EXPECT_EQ(held_commands(held_buttons(nullptr, nullptr, false), 0.0f), Names{});
}

TEST(ScriptInputFrame, ALevelScriptWaitsForTheUseButton) {
  namespace lvl = lsc::level;
  setenv("LSC_PRINTLN", "", 1);
  lsc::vm::Vm vm = lsc::vm::vm_new();
  std::vector<std::string> lines;
  vm.print_sink = [&](std::string_view l) { lines.emplace_back(l); };
  ASSERT_TRUE(lsc::vm::lsc_compile_script(vm, "test/held", R"(
main() {
  p = getentarray("player", "classname")[0];
  while (!p usebuttonpressed()) wait 0.05;
  print("used", p getstance(), p adsbuttonpressed(), p attackbuttonpressed());
  while (p usebuttonpressed()) wait 0.05;
  print("let go");
}
)"));
  ASSERT_TRUE(lsc::vm::vm_link(vm).empty());
  const std::vector<lvl::EntityPairs> ents = {{{"classname", "worldspawn"}}};
  lvl::LevelState level = lvl::level_load_map_entities(ents, {});
  lvl::level_spawn_map_objects(level, vm, ents);
  const auto main = lsc::vm::vm_find_function(vm, "test/held", "main");
  ASSERT_TRUE(main);
  lsc::vm::vm_thread_function(vm, *main, lsc::ScriptValue::of_object(vm.level_obj), {});

  // Twelve frames of 0.05 s run from 0 to 0.55. The crouch is forced from frame 4 (0.2 s) and use
  // is held in frames 5 to 7, so the stance is already in place when the script first hears the
  // button.
  for (int frame = 0; frame < 12; ++frame) {
    const double t = frame * 0.05;
    HeldButtons held;
    held.use = frame >= 5 && frame < 8;
    ForcedInput forced;
    if (t >= 0.2) forced.stance = "crouch";
    // Written before the level thinks and the VM runs, so the script polls this frame's buttons
    // rather than the last frame's.
    write_script_input(level, script_input_frame(held, 0.75f, 0, forced));
    lvl::level_think_frame(level, vm, t);
    lsc::vm::vm_run_frame(vm, level, t);
    // The aim has been past half since frame 0 and the stance is forced by now, yet only the use
    // button may end the script's wait.
    if (frame == 4) {
      EXPECT_TRUE(lines.empty());
    }
  }
  // The message is built only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(vm.errors.empty()) << vm.errors.front();
  EXPECT_EQ(lines, (Names{"lsc: used crouch 1 0", "lsc: let go"}));
}

}  // namespace
}  // namespace campaign::input
