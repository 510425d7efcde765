// Split-screen slots: the local player count, pads handed to waiting slots
// (a pad unplugged and replugged, more pads than slots), each slot's input
// from its own device.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/lobby_records.hpp"
#include "game/ui/splitscreen_link.hpp"

namespace splitscreen {
namespace {

using D = SlotDevice;

// A bare id with no world behind it; assign_pads only compares ids, so the entity need not exist.
eng::Entity pad(std::uint32_t i) { return eng::Entity{i, 0}; }
pads::device::DeviceEntry entry(std::uint32_t i, std::string name) { return {pad(i), std::move(name)}; }
// The keyboard's row has no pad entity, so it can never be handed to a waiting slot.
const pads::device::DeviceEntry kKbm{std::nullopt, "Keyboard + Mouse"};

TEST(SplitSlots, LocalPlayerCount) {
  // Four is the highest count kept as it is: 6 devices are cut to 4, and a spectator gets 1 even
  // with 3 devices.
  const std::vector<std::tuple<std::size_t, bool, std::uint32_t>> cases{
      {0, false, 1}, {1, false, 1}, {2, false, 2}, {4, false, 4}, {6, false, 4}, {3, true, 1}};
  for (const auto& [n, spectating, want] : cases) EXPECT_EQ(local_count_of(n, spectating), want) << n;
}

TEST(SplitSlots, PadsGoToWaitingSlots) {
  struct Case {
    std::string what;
    std::vector<D> slots;
    std::vector<pads::device::DeviceEntry> devices;
    std::vector<D> want;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases{
      {"two waiting, one pad: the lower slot takes it",
       {D::next_pad(), D::next_pad()},
       {kKbm, entry(4, "Xbox Controller")},
       {D::with_pad(pad(4)), D::next_pad()},
       {"splitscreen: player 1 plays with Xbox Controller"}},
      {"unplugged with a spare connected: lost and replaced in one frame",
       {D::keyboard_mouse(), D::with_pad(pad(4))},
       {kKbm, entry(5, "DualSense")},
       {D::keyboard_mouse(), D::with_pad(pad(5))},
       {"splitscreen: player 2's controller went away", "splitscreen: player 2 plays with DualSense"}},
      {"unplugged with no spare: the slot waits",
       {D::keyboard_mouse(), D::with_pad(pad(4))},
       {kKbm},
       {D::keyboard_mouse(), D::next_pad()},
       {"splitscreen: player 2's controller went away"}},
      {"replugged: the waiting slot takes the pad back",
       {D::keyboard_mouse(), D::next_pad()},
       {kKbm, entry(8, "Xbox Controller")},
       {D::keyboard_mouse(), D::with_pad(pad(8))},
       {"splitscreen: player 2 plays with Xbox Controller"}},
      {"more pads than slots: taken pads are skipped, the rest stay free",
       {D::with_pad(pad(4)), D::next_pad()},
       {kKbm, entry(4, "Xbox Controller 1"), entry(5, "Xbox Controller 2"), entry(6, "Xbox Controller 3")},
       {D::with_pad(pad(4)), D::with_pad(pad(5))},
       {"splitscreen: player 2 plays with Xbox Controller 2"}},
      {"one player: nothing happens",
       {D::next_pad()},
       {kKbm, entry(4, "Xbox Controller")},
       {D::next_pad()},
       {}},
  };
  for (const Case& c : cases) {
    std::vector<D> slots = c.slots;
    // The call sits in this first check and has to stay ahead of the next one, which compares the
    // slots it changed.
    EXPECT_EQ(assign_pads(slots, c.devices), c.lines) << c.what;
    EXPECT_EQ(slots, c.want) << c.what;
  }
}

TEST(SplitSlots, LobbyPlayersIntoTheMatch) {
  ui::LobbyState lobby;
  // Three players, but four filled entries: the fourth device and the fourth team must not reach
  // the match.
  lobby.local_count = 3;
  lobby.devices = {ui::LocalDevice{ui::LocalDevice::Kind::KeyboardMouse, 0},
                   ui::LocalDevice{ui::LocalDevice::Kind::Gamepad, 7}, ui::LocalDevice{ui::LocalDevice::Kind::Gamepad, 9},
                   ui::LocalDevice{ui::LocalDevice::Kind::AnyController, 0}};
  lobby.teams = {0, 1, 1, 0};
  // The map pairs the lobby's gamepad ids with pad entities. Id 7 is found and becomes pad 5; id 9
  // is not, so slot 2 waits; id 8 is connected but no player chose it, so it is not handed out
  // here.
  const LocalPlayers p = ui::players_from_lobby(lobby, {{7, pad(5)}, {8, pad(6)}});
  EXPECT_EQ(p.devices, (std::vector<D>{D::keyboard_mouse(), D::with_pad(pad(5)), D::next_pad()}))
      << "a pad that is not connected waits for the next";
  EXPECT_EQ(p.teams, (std::vector<std::uint8_t>{0, 1, 1}));
  // A count of 1 gives an empty list even though the four devices are still filled in.
  lobby.local_count = 1;
  EXPECT_TRUE(ui::players_from_lobby(lobby, {}).devices.empty());
}

// Two local players, slot 0 on the keyboard and slot 1 on a pad.
struct Rig {
  eng::World world;
  eng::Entity pad_entity, p0, p1;
  // No InputContext and no window are set up here, so gathering runs with a default context and a
  // cursor that counts as taken; the keyboard's slot is active without further steps.
  Rig() {
    world.insert_resource(LocalPlayerCount{2});
    world.insert_resource(eng::Time{});
    world.insert_resource(eng::State<GameState>(GameState::InGame));
    world.insert_resource(gamepad::PadSettings{});
    world.insert_resource(pads::device::SlotPads{});
    world.insert_resource(pads::device::PadFrame{});
    world.insert_resource(pads::device::ActiveDevice{});
    world.insert_resource(eng::ButtonInput<eng::KeyCode>{});
    world.insert_resource(eng::ButtonInput<eng::MouseButton>{});
    // The pad has to be spawned before LocalPlayers is built, which stores its entity for slot 1.
    pad_entity = world.spawn(eng::Gamepad{});
    world.insert_resource(LocalPlayers{{D::keyboard_mouse(), D::with_pad(pad_entity)}, {0, 1}});
    p0 = world.spawn(LocalSlot{0}, PlayerInput{});
    p1 = world.spawn(LocalSlot{1}, PlayerInput{});
  }
  // One frame in the order gathering needs: the pads' records are made first, then read into the
  // slots. The clears come last, so a press does not count as new again in the next frame; the
  // gathered records hold their own buttons and can still be checked afterwards.
  void frame() {
    world.run_system(gamepad::update_slot_pads);
    world.run_system(gather_player_input);
    world.get_mut<eng::Gamepad>(pad_entity)->buttons.clear();
    world.resource_mut<eng::ButtonInput<eng::KeyCode>>().clear();
  }
  const PlayerInput& in(eng::Entity e) { return *world.get<PlayerInput>(e); }
};

TEST(SplitInput, APadPressReachesOnlyItsSlot) {
  Rig r;
  // A South press and a full stick axis go in as raw pad state; they come out as Space and as
  // move.y in slot 1's record.
  r.world.get_mut<eng::Gamepad>(r.pad_entity)->buttons.press(eng::GamepadButton::South);
  r.world.get_mut<eng::Gamepad>(r.pad_entity)->axes[1] = 1.0f;
  r.frame();
  EXPECT_TRUE(r.in(r.p1).key_pressed(eng::KeyCode::Space));
  EXPECT_GT(r.in(r.p1).move.y, 0.9f);
  EXPECT_EQ(r.in(r.p1).pad_entity, r.pad_entity);
  EXPECT_TRUE(r.in(r.p1).active);
  EXPECT_FALSE(r.in(r.p0).key_held(eng::KeyCode::Space));
  EXPECT_EQ(r.in(r.p0).move.y, 0.0f);
  EXPECT_FALSE(r.world.resource<eng::ButtonInput<eng::KeyCode>>().pressed(eng::KeyCode::Space))
      << "never into the shared keyboard";
  // The keyboard reaches slot 0 alone.
  r.world.resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::KeyW);
  r.world.run_system(gamepad::update_slot_pads);
  r.world.run_system(gather_player_input);
  EXPECT_TRUE(r.in(r.p0).key_held(eng::KeyCode::KeyW));
  EXPECT_FALSE(r.in(r.p1).key_held(eng::KeyCode::KeyW));
}

TEST(SplitInput, AWaitingSlotGetsAnEmptyRecord) {
  Rig r;
  r.world.get_mut<eng::Gamepad>(r.pad_entity)->buttons.press(eng::GamepadButton::South);
  // This first frame puts a press into slot 1's record, so the next one has something to empty.
  r.frame();
  // The pad itself stays in the world; assign_slot_pads is not run here, so the slot goes on
  // waiting instead of taking it back.
  r.world.resource_mut<LocalPlayers>().devices[1] = D::next_pad();
  r.frame();
  EXPECT_FALSE(r.in(r.p1).active);
  EXPECT_EQ(r.in(r.p1).device, kKeyboardMouse);
  EXPECT_TRUE(r.in(r.p1).keys.get_pressed().empty());
  EXPECT_TRUE(r.world.resource<pads::device::SlotPads>().pads.empty()) << "the record goes with the pad";
}

// The menus and the fly camera reach the players' input through the input
// context: a menu of all the players stops every slot, a player's own menu
// stops that slot, the fly camera in flight the keyboard and mouse player.
TEST(SplitInput, MenusOfTheContextStopTheirSlots) {
  struct Case {
    const char* what;
    bool shared;
    // One entry per slot, from slot 0; a shorter list leaves the later slots without a menu, so
    // {"pause"} stops slot 0 alone.
    std::vector<std::optional<std::string>> own;
    bool active0, active1;
    bool flycam = false;
  };
  const std::vector<Case> cases{
      {"no menu", false, {}, true, true},
      {"a menu of all the players", true, {}, false, false},
      {"player 2's own menu", false, {std::nullopt, "pause"}, true, false},
      {"player 1's own menu", false, {"pause"}, false, true},
      {"the fly camera flies", false, {}, false, true, true},
  };
  for (const Case& c : cases) {
    Rig r;
    r.world.insert_resource(InputContext{});
    r.world.resource_mut<InputContext>().menu_open = c.shared;
    r.world.resource_mut<InputContext>().slot_menus = c.own;
    r.world.resource_mut<InputContext>().flycam_flying = c.flycam;
    r.frame();
    // In the fly camera's row slot 0 goes quiet and slot 1 stays active, since a pad's slot is
    // checked against the menus alone.
    EXPECT_EQ(r.in(r.p0).active, c.active0) << c.what;
    EXPECT_EQ(r.in(r.p1).active, c.active1) << c.what;
  }
}

// The single player's record takes the hub's and the campaign's filters of
// the context, and the map editor's hold beside it.
TEST(SplitInput, TheSinglePlayerTakesTheContextsFilters) {
  struct Case {
    const char* what;
    HubFilterFacts hub;
    bool campaign_weapons_taken;
    bool map_editor_open;
    bool fire, reload;  // the left mouse button and R reach the record
  };
  // The last two rows differ in the hub's facts alone: an open map editor takes fire and reload
  // away in the hub's training area and leaves them in a match.
  const std::vector<Case> cases{
      {"no filter", {}, false, false, true, true},
      {"the campaign took the weapons", {}, true, false, false, false},
      {"the hub, outside the training areas", {true, false}, false, false, false, false},
      {"the hub, in a training area", {true, true}, false, false, true, true},
      {"the hub with the map editor open", {true, true}, false, true, false, false},
      {"a match with the map editor open", {}, false, true, true, true},
  };
  for (const Case& c : cases) {
    // No LocalPlayerCount is inserted, so the count is 1 and gathering takes the single player's
    // path, the only one that runs the filters.
    eng::World w;
    w.insert_resource(eng::State<GameState>(GameState::InGame));
    w.insert_resource(eng::ButtonInput<eng::KeyCode>{});
    w.insert_resource(eng::ButtonInput<eng::MouseButton>{});
    w.resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::KeyR);
    w.resource_mut<eng::ButtonInput<eng::MouseButton>>().press(eng::MouseButton::left());
    InputContext context;
    context.hub = c.hub;
    context.campaign_weapons_taken = c.campaign_weapons_taken;
    w.insert_resource(context);
    // The editor's hold is a resource of its own, not part of the context; gathering hands it to
    // the hub's filter.
    w.insert_resource(MapEditorHold{c.map_editor_open});
    const eng::Entity p = w.spawn(LocalSlot{0}, PlayerInput{});
    w.run_system(gather_player_input);
    EXPECT_EQ(w.get<PlayerInput>(p)->mouse_held(eng::MouseButton::left()), c.fire) << c.what;
    EXPECT_EQ(w.get<PlayerInput>(p)->key_held(eng::KeyCode::KeyR), c.reload) << c.what;
  }
}

// The single player's wheel in the hub becomes the hub's selection step
// (up: the previous choice) and is spent; in split screen no slot has one.
TEST(SplitInput, TheHubTakesTheSinglePlayersWheel) {
  // The run outside the hub is the counterpart: the same wheel step stays in scroll as 1, and
  // hub_step stays 0.
  for (const bool hub : {true, false}) {
    // No key or mouse button resources are inserted; gathering falls back to empty ones, so the
    // wheel is the only input.
    eng::World w;
    w.insert_resource(eng::State<GameState>(GameState::InGame));
    eng::AccumulatedMouseScroll wheel;
    wheel.delta.y = 1;
    w.insert_resource(wheel);
    InputContext context;
    context.hub.hub = hub;
    w.insert_resource(context);
    const eng::Entity p = w.spawn(LocalSlot{0}, PlayerInput{});
    w.run_system(gather_player_input);
    EXPECT_EQ(w.get<PlayerInput>(p)->hub_step, hub ? -1 : 0) << hub;
    EXPECT_EQ(w.get<PlayerInput>(p)->scroll, hub ? 0.0f : 1.0f) << hub;
  }
}

}  // namespace
}  // namespace splitscreen
