/*
 * Fills the PlayerInput record of each pawn that has a LocalSlot, on every frame of a match. With
 * a count of 1 the keyboard, the mouse and the active pad all land in slot 0's record, which then
 * passes through the hub's and the campaign's filters; with more, each slot takes its own device
 * from LocalPlayers and skips those filters. A record stays on its pawn between frames, so each
 * split-screen path rewrites all the device fields, or a slot would keep the buttons of a device
 * it has lost. Missing resources count as empty input, not as an error.
 */
#include "game/splitscreen/player_input.hpp"

#include <algorithm>
#include <map>
#include <string>

#include <glm/geometric.hpp>

#include "engine/window/window.hpp"
#include "game/pads/device/devices.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/input_filters.hpp"
#include "game/splitscreen/input_modes.hpp"
#include "game/splitscreen/order_set.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace splitscreen {

std::vector<std::uint8_t> slot_teams(const eng::World& world) {
  const auto* players = world.try_resource<LocalPlayers>();
  return players ? players->teams : std::vector<std::uint8_t>{};
}

std::uint32_t local_player_count(const eng::World& world) {
  const auto* count = world.try_resource<LocalPlayerCount>();
  return count ? count->count : 1;
}

void fill_pad_fields(PlayerInput& input, const pads::device::PadFrame& pad) {
  input.pad = pad;
  input.move = pad.move_stick;
  input.look = pad.look_stick;
  // A diagonal stick can be longer than 1: (1, 1) has length 1.41 and is cut to 1, while (0.3,
  // 0.4) gives 0.5.
  input.look_deflection = std::min(glm::length(pad.look_stick), 1.0f);
  input.sprint_latch = pad.sprint != 0;
  input.pad_aim_held = pad.ads != 0;
  input.pad_aim_pressed = pad.ads_pressed != 0;
  input.pad_west_held = pad.use_held != 0;
  input.pad_left_stick_pressed = pad.l3_held != 0;
}

bool slot_menu_open(const InputContext& context, std::uint64_t slot) {
  if (context.menu_open) return true;
  // The list may be shorter than the number of slots; a slot beyond its end has no menu of its
  // own.
  return slot < context.slot_menus.size() && context.slot_menus[slot].has_value();
}

namespace {

// The cursor is taken by the game (or there is no window to take it), as
// the frame's requests so far leave it: a click that grabs it is play.
bool cursor_taken(eng::World& world) {
  const std::optional<eng::CursorOptions> cursor = eng::requested_cursor(world);
  // Without a window there is no request to read and the answer is true, so a world without one
  // still gets active input.
  return !cursor || cursor->grab_mode != eng::CursorGrabMode::None;
}

}  // namespace

void gather_player_input(eng::World& world) {
  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>();
  const auto* motion = world.try_resource<eng::AccumulatedMouseMotion>();
  const auto* wheel = world.try_resource<eng::AccumulatedMouseScroll>();
  const auto* frame = world.try_resource<pads::device::PadFrame>();
  const auto* active = world.try_resource<pads::device::ActiveDevice>();
  const auto* players = world.try_resource<LocalPlayers>();
  const auto* slot_pads = world.try_resource<pads::device::SlotPads>();
  const InputContext no_context;
  const auto* found_context = world.try_resource<InputContext>();
  const InputContext& context = found_context ? *found_context : no_context;
  const std::uint32_t count = local_player_count(world);
  const bool grabbed = cursor_taken(world);
  const bool flycam = context.flycam_flying;
  const auto* map_editor = world.try_resource<MapEditorHold>();
  const bool map_editor_open = map_editor && map_editor->open;

  // The key translation's state is kept from frame to frame, one entry per slot, made on the
  // slot's first use.
  auto& translations = world.local<std::map<std::uint64_t, SlotKeys>>();
  const InputModes& modes = context.modes;
  const eng::ButtonInput<eng::KeyCode> no_keys;
  const eng::ButtonInput<eng::MouseButton> no_mouse;
  const pads::device::PadInjected no_injected;
  const auto* injected = world.try_resource<pads::device::PadInjected>();
  const RealInput real{keys ? *keys : no_keys, mouse ? *mouse : no_mouse,
                       (injected ? *injected : no_injected).keys, (injected ? *injected : no_injected).mouse};
  auto keyboard = [&](PlayerInput& input, std::uint64_t slot) {
    SlotKeys& t = translations[slot];
    translate_keys(modes, t, real);
    input.keys = t.keys;
    input.mouse = t.mouse;
    input.mouse_motion = motion ? motion->delta : glm::vec2(0.0f);
    input.scroll = wheel ? wheel->delta.y : 0.0f;
  };
  for (auto [e, slot, input] : world.query<const LocalSlot, eng::Mut<PlayerInput>>()) {
    // Set ahead of the branches, so a record that is skipped below is marked too.
    input.gathered = 1;
    input.hub_step = 0;  // the hub's filter sets it, for the single player only
    if (count <= 1) {
      // With a single player, a pawn of another slot keeps the rest of its record as it was.
      if (slot.slot != 0) continue;
      keyboard(input, slot.slot);
      fill_pad_fields(input, frame ? *frame : pads::device::PadFrame{});
      input.device = active ? active->kind : kKeyboardMouse;
      input.pad_entity = active && active->kind != kKeyboardMouse ? active->pad : std::nullopt;
      // The filters edit the finished record, so they come after the keyboard and the pad are in
      // it; run earlier, their changes to the keys would be overwritten.
      apply_hub_filter(input, context.hub, map_editor_open, grabbed && !flycam);
      apply_campaign_filter(input, context.campaign_weapons_taken);
      continue;
    }
    // A slot past the end of the device list gets no device and ends in the waiting case at the
    // bottom.
    const std::optional<SlotDevice> device =
        players && slot.slot < players->devices.size() ? std::optional(players->devices[slot.slot]) : std::nullopt;
    const bool menu = slot_menu_open(context, slot.slot);
    if (device && device->kind == SlotDevice::Kind::KeyboardMouse) {
      keyboard(input, slot.slot);
      fill_pad_fields(input, pads::device::PadFrame{});
      input.device = kKeyboardMouse;
      input.pad_entity.reset();
      // The fly camera and a free cursor silence this slot alone; a pad's slot below depends on
      // the menus and nothing else.
      input.active = grabbed && !menu && !flycam;
      continue;
    }
    const pads::device::SlotPad* rec = nullptr;
    // The record is looked up by the slot's pad entity. A pad with no record this frame leaves rec
    // null, and the slot is treated as waiting.
    if (device && device->kind == SlotDevice::Kind::Pad && slot_pads)
      if (auto it = slot_pads->pads.find(device->pad); it != slot_pads->pads.end()) rec = &it->second;
    if (rec) {
      input.keys = rec->keys;
      input.mouse = rec->mouse;
      input.mouse_motion = glm::vec2(0.0f);
      input.scroll = rec->scroll;
      fill_pad_fields(input, rec->frame);
      input.device = rec->family;
      input.pad_entity = device->pad;
      input.active = !menu;
      continue;
    }
    // Waiting for a pad: no input at all.
    input.keys = {};
    input.mouse = {};
    input.mouse_motion = glm::vec2(0.0f);
    input.scroll = 0.0f;
    fill_pad_fields(input, pads::device::PadFrame{});
    input.device = kKeyboardMouse;
    input.pad_entity.reset();
    input.active = false;
  }
}

void SplitscreenInputPlugin::build(eng::App& app) {
  app.init_resource<InputContext>();
  app.init_resource<LookEditorHold>();
  app.init_resource<MapEditorHold>();
  app.add_systems(eng::Update, gather_player_input)
      .in_set(InputGathered::Gather)
      .run_if(eng::in_state(GameState::InGame))
      .reads<LocalPlayers>()
      .in_set(state::Step::Players)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::AccumulatedMouseMotion, eng::AccumulatedMouseScroll, eng::ButtonInput<eng::KeyCode>,
             eng::ButtonInput<eng::MouseButton>, eng::CursorRequest, eng::State<state::GameState>, eng::Window,
             pads::device::ActiveDevice,
             pads::device::PadFrame, pads::device::PadInjected, pads::device::SlotPads, splitscreen::InputContext,
             splitscreen::LocalSlot, splitscreen::MapEditorHold>()
      .writes<splitscreen::PlayerInput>()
      .in_set(splitscreen::SplitscreenOrder::GatherPlayerInput);
}

std::string use_button_label(std::uint8_t device, std::string_view bound_key) {
  // Devices 0 and 1 ignore the bound key; device 2 gives "E" when "E" is bound and "F" when the
  // bound key is empty.
  if (device == 0) return "X";
  if (device == 1) return "Square";
  return bound_key.empty() ? std::string("F") : std::string(bound_key);
}

}  // namespace splitscreen
