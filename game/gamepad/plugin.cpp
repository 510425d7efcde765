/*
 * Turns pads into game input: it decides which device is in use, reads the chosen pad into a
 * per-frame record and presses the keys and mouse buttons bound to its buttons. Its systems share
 * state through world resources: PadSettings steers the reading, ActiveDevice names the pad, and
 * PadFrame carries the pad's state on to the key injection and the cursor lock. With two or more
 * local players, the shared path steps aside during play and a second path keeps a frame and
 * bindings for each slot's pad. Settings start from the environment and are overlaid by the
 * player's saved ones whenever their revision changes. The plugin at the end creates the resources
 * first, because the systems fetch most of them without testing that they exist.
 */
#include "game/gamepad/gamepad.hpp"
#include "game/gamepad/in_use.hpp"
#include "game/combat/combat.hpp"
#include "game/gamepad/glyphs.hpp"
#include "game/cinematic/cinematic.hpp"
#include "game/gamepad/pad_keys_set.hpp"
#include "game/state/modal.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/shot.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/cinematic/order_set.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/cover.hpp"
#include "game/gamepad/order_set.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/gamepad/assist/assist.hpp"
#include "game/pads/device/names.hpp"
#include "game/gamepad/prompts/panels.hpp"
#include "game/pads/playstation/hid.hpp"
#include "game/gamepad/rumble.hpp"
#include "game/player/local_player.hpp"
#include "game/player/player.hpp"
#include "game/settings/order_set.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/game_state.hpp"
#include "game/match/match.hpp"
#include "game/state/ui_focus.hpp"

namespace gamepad {

namespace {

using B = eng::GamepadButton;

// Zero counts as no id. Such a pad is logged as "none", fails is_known_maker and gets no vendor in
// its PadInfo.
std::optional<std::uint16_t> id_of(std::uint16_t v) { return v ? std::optional<std::uint16_t>(v) : std::nullopt; }

// Four lowercase hex digits, padded with zeros: 0x5e gives "005e".
std::string hex_or_none(std::optional<std::uint16_t> v) { return v ? fmt::format("{:04x}", *v) : "none"; }

// An absent vendor equals none of the constants, so a pad without an id sorts among the unknown
// makers.
bool is_known_maker(std::optional<std::uint16_t> v) {
  return v == pads::device::kMicrosoftVendor || v == pads::device::kSonyVendor || v == pads::device::kNintendoVendor;
}

// A family forced by the settings wins over what the pad reports. Any other value, such as the 2
// from pad_family_from_env, leaves the choice to the vendor id and name, and a pad not recognised
// as PlayStation counts as Xbox.
std::uint8_t kind_of(const PadSettings& settings, const eng::Gamepad& pad) {
  if (settings.family == pads::device::kXbox || settings.family == pads::device::kPlayStation) return settings.family;
  return pads::device::is_playstation_pad(id_of(pad.vendor_id), pad.name) ? pads::device::kPlayStation : pads::device::kXbox;
}

// Stick activity: the left stick, else the right, rescaled past 0.16 and longer than 0.3.
bool sticks_active(const eng::Gamepad& pad) {
  // Three outcomes: no value inside the dead zone, false for a slight push, true for a real one.
  // The raw length that counts is above 0.16 + 0.3 * 0.84 = 0.412; a length of 0.3 rescales to
  // about 0.17 and gives false.
  auto active = [](glm::vec2 s) {
    const float l = std::sqrt(s.x * s.x + s.y * s.y);
    // Written as a negated comparison so that a NaN length also lands in the dead zone.
    if (!(l > 0.16f)) return std::optional<bool>();
    return std::optional<bool>(std::min((l - 0.16f) / 0.84f, 1.0f) > 0.3f);
  };
  // The right stick is asked only while the left one rests in its dead zone. A left stick at 0.3
  // answers false by itself, whatever the right one does.
  if (auto l = active(pad.left_stick())) return *l;
  return active(pad.right_stick()).value_or(false);
}

// Gathers the game state that changes what a button is bound to. It is computed afresh on each
// call and handed to apply_pad_bindings by both the shared path and the slot path; without a
// PadSettings resource the tactical flag stays off.
pads::device::BindingFlags binding_flags(const eng::World& world) {
  pads::device::BindingFlags f;
  const auto* settings = world.try_resource<PadSettings>();
  f.tactical = settings && settings->tactical;
  f.killstreak = killstreaks::streak_selector_open(world);
  f.cover_play = cover::cover_enabled(world);
  // Either cover flag: a spot to take, or already in cover.
  for (auto [e, prompt, in_cover] :
       world.query<const cover::CoverPrompt*, const cover::InCover*>(eng::With<movement::LocalPlayer>{}))
    if (in_cover || (prompt && (prompt->available || prompt->engaged))) f.cover = true;
  return f;
}

bool text_entry(const eng::World& world) {
  return state::ui_focus_of(world).text_entry;
}

// The pad still exists with a gamepad, unless split-screen play takes the pads
// per slot or a modal dialog holds the input: under a dialog the pads make no
// steps and press no keys for what lies below it (the device in use still
// follows them).
const eng::Gamepad* shared_pad(const eng::World& world, std::uint8_t context) {
  // Checked before anything else, so a dialog silences the shared pad in every context. Callers
  // get null and go on with a cleared frame instead of the pad's real state.
  if (state::modal_held(world)) return nullptr;
  const auto& active = world.resource<pads::device::ActiveDevice>();
  if (!active.pad || !world.is_alive(*active.pad)) return nullptr;
  // Only play is split by slot: in the frontend, or with the menu open, the pad in use still
  // drives the shared frame however many players there are.
  if (context == pads::device::kContextPlay && splitscreen::local_player_count(world) >= 2) return nullptr;
  return world.get<eng::Gamepad>(*active.pad);
}

}  // namespace

// The result 2 means that no family is forced, and kind_of then goes by the pad itself. Case does
// not matter, so "PS" and "ps" both give PlayStation; unknown text is treated like an unset
// variable.
std::uint8_t pad_family_from_env(std::optional<std::string> value) {
  if (!value) return 2;
  const std::string v = base::to_ascii_lower(*value);
  if (v == "playstation" || v == "ps") return pads::device::kPlayStation;
  if (v == "xbox") return pads::device::kXbox;
  return 2;
}

// The starting settings, before any saved ones are applied. Sensitivity falls back to 1 when the
// text does not parse or is not finite, and is then held to 0.1 to 5, so "12" gives 5. Inversion
// needs exactly "1", while aim assist and rumble stay on unless the text is exactly "0".
PadSettings pad_settings_from_env(EnvLookup env) {
  PadSettings s;
  s.sensitivity = 1.0f;
  if (auto v = env("TARNWICK_PAD_SENS"))
    if (auto f = base::parse_f32(*v); f && std::isfinite(*f)) s.sensitivity = *f;
  s.sensitivity = std::clamp(s.sensitivity, 0.1f, 5.0f);
  s.invert = env("TARNWICK_PAD_INVERT") == std::optional<std::string>("1");
  s.aim_assist = env("TARNWICK_PAD_AIM_ASSIST") != std::optional<std::string>("0");
  s.family = pad_family_from_env(env("TARNWICK_PAD"));
  s.rumble = env("TARNWICK_PAD_RUMBLE") != std::optional<std::string>("0");
  s.ads_sensitivity = 1.0f;
  return s;
}

// Lays the saved settings over the current ones. Sensitivity and family yield to their environment
// variables, while the other fields are written on each call.
void apply_pad_settings_set(PadSettings& s, const PadSettingsSet& set, EnvLookup env) {
  // std::clamp would pass a NaN through, so values that are not finite become the lower bound:
  // with limits 0.1 and 5, NaN gives 0.1 and 7 gives 5.
  auto limit = [](float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
  // The mere presence of the variable keeps the saved value out, even if its text did not parse;
  // the sensitivity then stays as pad_settings_from_env left it.
  if (!env("TARNWICK_PAD_SENS")) s.sensitivity = limit(set.sensitivity, 0.1f, 5.0f);
  s.ads_sensitivity = limit(set.ads_sensitivity, 0.1f, 4.0f);
  // Either source can switch inversion on, so with the variable at "1" the saved setting cannot
  // switch it off.
  s.invert = set.invert || env("TARNWICK_PAD_INVERT") == std::optional<std::string>("1");
  s.aim_assist = set.aim_assist;
  s.rumble = set.rumble;
  // Text other than "ps" or "xbox" gives 2, which returns the choice to the pad's own identity.
  if (!env("TARNWICK_PAD")) s.family = set.glyphs == "ps" ? pads::device::kPlayStation : (set.glyphs == "xbox" ? pads::device::kXbox : 2);
  s.dead_zones = {set.deadzone_left, set.deadzone_right};
  s.tactical = set.tactical;
}

// Builds the list of devices to choose from: keyboard and mouse first, with no entity, then the
// pads. Pads of known makers come before the rest, and entity index breaks ties, so the order does
// not depend on the order in which the pads are passed in.
std::vector<pads::device::DeviceEntry> device_list(std::vector<PadInfo> pads) {
  std::stable_sort(pads.begin(), pads.end(), [](const PadInfo& a, const PadInfo& b) {
    const bool ka = is_known_maker(a.vendor), kb = is_known_maker(b.vendor);
    if (ka != kb) return ka;
    return a.entity.index < b.entity.index;
  });
  std::vector<pads::device::DeviceEntry> out{{std::nullopt, "Keyboard + Mouse"}};
  std::vector<std::string> names;
  for (const PadInfo& p : pads) names.push_back(pads::device::pad_display_name(p.vendor, p.product, p.name));
  for (std::size_t i = 0; i < pads.size(); ++i) {
    const auto total = std::count(names.begin(), names.end(), names[i]);
    std::string name = names[i];
    // Pads that share a name are numbered from 1 in list order; a unique name stays bare. Names A,
    // B, A become "A 1", "B", "A 2". The counts run over the untouched names, since the suffix
    // goes on a copy; otherwise a numbered entry would no longer match its twins.
    if (total > 1) name += fmt::format(" {}", std::count(names.begin(), names.begin() + i + 1, names[i]));
    out.push_back({pads[i].entity, std::move(name)});
  }
  return out;
}

// Tells the readers which set of pad rules applies. While loading, or in a world without a game
// state, the context is none; in game, the open menu decides between menu and play.
std::uint8_t pad_context(const eng::World& world) {
  const auto* st = world.try_resource<eng::State<GameState>>();
  if (!st) return pads::device::kContextNone;
  switch (st->get()) {
    case GameState::Frontend: return pads::device::kContextFrontend;
    case GameState::Loading: return pads::device::kContextNone;
    case GameState::InGame: {
      return state::ui_focus_of(world).menu_open ? pads::device::kContextMenu : pads::device::kContextPlay;
    }
  }
  return pads::device::kContextNone;
}

bool pad_in_use(const eng::World& world) {
  const auto* active = world.try_resource<pads::device::ActiveDevice>();
  // The kind decides, not the pad entity: update_active_device leaves the entity in place when
  // keyboard and mouse take over.
  return active && active->kind != pads::device::kKeyboardMouse;
}

PadFamily glyph_family(const eng::World& world) {
  const auto* active = world.try_resource<pads::device::ActiveDevice>();
  if (!active) return PadFamily::Xbox;
  std::uint8_t kind = active->kind;
  // Keyboard and mouse in use: the glyphs stay those of the pad used last.
  if (kind == pads::device::kKeyboardMouse && active->pad && world.is_alive(*active->pad))
    if (const eng::Gamepad* pad = world.get<eng::Gamepad>(*active->pad)) {
      const auto* settings = world.try_resource<PadSettings>();
      kind = kind_of(settings ? *settings : PadSettings{}, *pad);
    }
  // Everything but PlayStation ends as Xbox, including keyboard and mouse when the last pad is
  // gone or was never there.
  return kind == pads::device::kPlayStation ? PadFamily::PlayStation : PadFamily::Xbox;
}

// Copies the saved pad settings into PadSettings only when the record's revision differs from the
// one applied last, so on other frames the resource is left alone.
void apply_pad_settings(eng::World& world) {
  auto& last = world.local<std::uint64_t>();
  const settings::Settings& record = settings::settings_of(world);
  if (record.revision == last) return;
  last = record.revision;
  const settings::PadSettings& p = record.pad;
  PadSettingsSet set;
  set.glyphs = p.glyphs.value_or("");
  set.deadzone_left = p.deadzone_left;
  set.deadzone_right = p.deadzone_right;
  set.sensitivity = p.sensitivity;
  set.ads_sensitivity = p.ads_sensitivity;
  set.invert = p.invert;
  set.aim_assist = p.aim_assist;
  set.rumble = p.rumble;
  set.tactical = p.tactical_layout;
  apply_pad_settings_set(world.resource_mut<PadSettings>(), set, base::env_text);
}

// Keeps ActiveDevice up to date in three steps: connection messages, a check that the recorded pad
// is still usable, then this frame's activity. The check comes before the activity so that a pad
// used this frame can replace one just dropped.
void update_active_device(eng::World& world) {
  auto& was_active = world.local<std::map<eng::Entity, bool>>();
  for (const eng::GamepadConnection& c : world.read<eng::GamepadConnection>()) {
    if (c.connected) {
      const eng::Gamepad* pad = world.get<eng::Gamepad>(c.gamepad);
      if (!pad) continue;
      eng::log::info("gamepad: {} connected (vendor {}, product {}): {} buttons", pad->name,
                     hex_or_none(id_of(pad->vendor_id)), hex_or_none(id_of(pad->product_id)),
                     pads::device::is_playstation_pad(id_of(pad->vendor_id), pad->name) ? "PlayStation" : "Xbox");
      // What the HID reading sees of Sony pads, for telling the two paths apart.
      if (pad->vendor_id == pads::device::kSonyVendor && eng::log::enabled(eng::log::Level::Info))
        eng::log::info("gamepad: Sony pads over HID: {}", pads::playstation::sony_pads_text(pads::playstation::sony_pads_over_hid()));
    } else {
      eng::log::info("gamepad: disconnected");
      auto& active = world.resource_mut<pads::device::ActiveDevice>();
      // Only the loss of the pad in use resets the record; unplugging a second pad changes
      // nothing.
      if (active.pad == c.gamepad) active = pads::device::ActiveDevice{};
    }
  }
  // A pad gone without its message, or one the vendor filter now keeps out
  // (its HID copy took over), is no longer the one in use.
  if (const auto& active = world.resource<pads::device::ActiveDevice>();
      active.pad && !pads::device::usable_pad(world, *active.pad))
    world.resource_mut<pads::device::ActiveDevice>() = pads::device::ActiveDevice{};
  bool kbm = !world.read<eng::KeyboardInput>().empty() || !world.read<eng::MouseButtonInput>().empty();
  // The squared length must exceed 4, which is more than 2 units of motion in the frame, so a
  // slight nudge of the mouse does not take over from a pad: (2, 0) gives 4 and is ignored, (2, 1)
  // gives 5 and counts.
  if (const auto* m = world.try_resource<eng::AccumulatedMouseMotion>())
    kbm |= m->delta.x * m->delta.x + m->delta.y * m->delta.y > 4.0f;

  std::optional<eng::Entity> chosen;
  // Only the pads the vendor filter passes count as use.
  for (const auto& [e, pad] : pads::device::usable_pads(world)) {
    const bool now = sticks_active(*pad);
    auto it = was_active.find(e);
    // Only the change from rest to pushed counts. A pad seen for the first time has no earlier
    // state, so a stick already held over then does not select it. A stick held steadily cannot
    // take control back from the keyboard either; it has to return to rest and be pushed again.
    const bool pushed = it != was_active.end() && !it->second && now;
    was_active[e] = now;
    // The first active pad in the list wins, but the loop runs on so that the stick state of the
    // other pads is recorded too. Stopping early would leave stale states and could report a false
    // push later.
    if (!chosen && (!pad->buttons.get_just_pressed().empty() || pushed)) chosen = e;
  }
  auto& active = world.resource_mut<pads::device::ActiveDevice>();
  // A pad beats keyboard and mouse when both are used in one frame.
  if (chosen) {
    const std::uint8_t kind = kind_of(world.resource<PadSettings>(), *world.get<eng::Gamepad>(*chosen));
    if (active.kind == pads::device::kKeyboardMouse || active.pad != chosen || active.kind != kind)
      eng::log::debug("gamepad: active ({})", kind == pads::device::kPlayStation ? "PlayStation" : "Xbox");
    active = pads::device::ActiveDevice{chosen, kind};
  } else if (kbm && active.kind != pads::device::kKeyboardMouse) {
    eng::log::debug("gamepad: keyboard and mouse active");
    // Only the kind changes. The pad entity stays, and glyph_family uses it to go on showing the
    // glyphs of the pad used last.
    active.kind = pads::device::kKeyboardMouse;
  }
}

void update_devices(eng::World& world) {
  std::vector<PadInfo> pads;
  for (const auto& [e, pad] : pads::device::usable_pads(world))
    pads.push_back({e, pad->name, id_of(pad->vendor_id), id_of(pad->product_id)});
  std::vector<pads::device::DeviceEntry> list = device_list(std::move(pads));
  // The list is compared first, so the resource is taken for writing only when the devices or
  // their names have changed.
  if (world.resource<pads::device::Devices>().list != list) world.resource_mut<pads::device::Devices>().list = std::move(list);
}

// Comes after update_active_device in the chain, so a pad picked this frame is read at once
// instead of a frame later.
void update_pad_frame(eng::World& world) {
  auto& repeat = world.local<pads::device::NavRepeat>();
  const std::uint8_t context = pad_context(world);
  const auto& time = world.resource<eng::Time>();
  // A copy, because the new frame is worked out from the old one and compared with it before the
  // resource is replaced.
  const pads::device::PadFrame previous = world.resource<pads::device::PadFrame>();
  pads::device::PadFrame next;
  if (const eng::Gamepad* pad = shared_pad(world, context)) {
    const auto* settings = world.try_resource<PadSettings>();
    next = pads::device::read_pad_frame(*pad, context, previous, repeat, time.elapsed_secs(), time.delta_secs(),
                          settings ? settings->dead_zones : pads::device::DeadZones{});
  } else {
    // Without a pad to read, the frame is derived from the previous one by cleared_frame and the
    // navigation repeat starts over, so a direction held before a dialog opened does not carry its
    // timing past it.
    next = pads::device::cleared_frame(previous);
    repeat = pads::device::NavRepeat{};
  }
  if (!(next == previous)) world.resource_mut<pads::device::PadFrame>() = next;
}

// Turns the shared pad's buttons into presses in the same ButtonInput resources the real keyboard
// and mouse use, so readers of those need no pad code. apply_pad_bindings is called even when
// shared_pad gives null, with the bindings kept from earlier frames.
void inject_pad_bindings(eng::World& world) {
  const std::uint8_t context = pad_context(world);
  const eng::Gamepad* pad = shared_pad(world, context);
  const pads::device::PadFrame frame = world.resource<pads::device::PadFrame>();
  const pads::device::BindingFlags flags = binding_flags(world);
  const bool typing = text_entry(world);
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (!world.has_resource<eng::ButtonInput<eng::KeyCode>>() || !world.has_resource<eng::ButtonInput<eng::MouseButton>>())
    return;
  auto& bindings = world.resource_mut<Bindings>();
  auto& keys = world.resource_mut<eng::ButtonInput<eng::KeyCode>>();
  auto& mouse = world.resource_mut<eng::ButtonInput<eng::MouseButton>>();
  float wheel = 0.0f;
  pads::device::apply_pad_bindings(pad, context, frame, bindings, {keys, mouse, wheel}, typing, now, flags);
  // Added to the mouse's own scroll, not put in its place, so wheel and pad can both act in one
  // frame.
  if (wheel != 0.0f)
    if (auto* scroll = world.try_resource_mut<eng::AccumulatedMouseScroll>()) scroll->delta.y += wheel;
  // Built anew each frame from the held and the release lists, so readers can tell which keys and
  // mouse buttons come from the pad. Duplicates stay: two buttons bound to one key enter it twice.
  pads::device::PadInjected injected;
  auto add = [&](const pads::device::PadInput& in) {
    if (const auto* k = std::get_if<eng::KeyCode>(&in))
      injected.keys.push_back(*k);
    else
      injected.mouse.push_back(std::get<eng::MouseButton>(in));
  };
  for (const auto& [button, in] : bindings.held) add(in);
  for (const pads::device::PadInput& in : bindings.release) add(in);
  world.resource_mut<pads::device::PadInjected>() = std::move(injected);
}

// The split-screen counterpart of update_pad_frame and inject_pad_bindings. Each slot's pad has
// its own frame, repeat timer, bindings, keys and mouse buttons, so that one player's presses do
// not reach another's; nothing is written to the shared ButtonInput resources here.
void update_slot_pads(eng::World& world) {
  if (splitscreen::local_player_count(world) < 2) {
    // Leftover records are dropped when split-screen ends; the test avoids taking the resource for
    // writing on every single-player frame.
    if (!world.resource<pads::device::SlotPads>().pads.empty()) world.resource_mut<pads::device::SlotPads>().pads.clear();
    return;
  }
  const auto* players = world.try_resource<splitscreen::LocalPlayers>();
  std::vector<std::pair<std::size_t, eng::Entity>> slots;
  if (players)
    for (std::size_t i = 0; i < players->devices.size(); ++i)
      if (auto pad = splitscreen::slot_pad(*players, i)) slots.emplace_back(i, *pad);
  const std::uint8_t global = pad_context(world);
  const state::UiFocus focus = state::ui_focus_of(world);
  const auto& time = world.resource<eng::Time>();
  const PadSettings settings = world.resource<PadSettings>();
  const pads::device::BindingFlags flags = binding_flags(world);
  const bool modal = state::modal_held(world);
  auto& records = world.resource_mut<pads::device::SlotPads>().pads;
  // Records are keyed by the pad's entity, not by slot: a pad that changes slot keeps its held
  // bindings and timers, and one that no longer belongs to a slot loses them.
  std::erase_if(records, [&](const auto& kv) {
    return std::none_of(slots.begin(), slots.end(), [&](const auto& s) { return s.second == kv.first; });
  });
  for (const auto& [slot, entity] : slots) {
    pads::device::SlotPad& rec = records[entity];
    rec.keys.clear();
    rec.mouse.clear();
    rec.scroll = 0.0f;
    std::uint8_t context = global;
    // One player's menu must not take the others out of play. With slot_menu_open holding just
    // {true}, slot 0 is in the menu and slot 1, beyond the list, is in play. A global context
    // other than play is taken over unchanged by each slot.
    if (global == pads::device::kContextPlay && focus.ui_present) {
      const bool own = slot < focus.slot_menu_open.size() && focus.slot_menu_open[slot];
      context = own ? pads::device::kContextMenu : pads::device::kContextPlay;
    }
    // A slot's pad drives it only while the vendor filter passes it, and not
    // under a modal dialog.
    const eng::Gamepad* pad =
        !modal && pads::device::usable_pad(world, entity) ? world.get<eng::Gamepad>(entity) : nullptr;
    // Slot pads work only in play and in menus. In the frontend and while loading, their frames
    // are cleared instead.
    if (pad && (context == pads::device::kContextPlay || context == pads::device::kContextMenu)) {
      rec.family = kind_of(settings, *pad);
      rec.frame = pads::device::read_pad_frame(*pad, context, rec.frame, rec.repeat, time.elapsed_secs(), time.delta_secs(),
                                 settings.dead_zones);
    } else {
      rec.frame = pads::device::cleared_frame(rec.frame);
      rec.repeat = pads::device::NavRepeat{};
      // The pad may exist but be in a context where slots have no say, so it is nulled here to
      // keep its buttons out of the bindings call below.
      pad = nullptr;
    }
    // Called for pads that are silenced as well, with a null pad and the cleared frame. Text entry
    // is passed as false here, unlike in the shared path, which asks the UI focus.
    pads::device::apply_pad_bindings(pad, context, rec.frame, rec.bindings, {rec.keys, rec.mouse, rec.scroll}, false,
                       time.elapsed_secs(), flags);
  }
}

// Covers play begun with a pad, where no mouse click has grabbed the cursor. It needs both a pad
// in use and an active pad frame.
void lock_cursor_for_pad(eng::World& world) {
  const auto& active = world.resource<pads::device::ActiveDevice>();
  if (active.kind == pads::device::kKeyboardMouse || !world.resource<pads::device::PadFrame>().active) return;
  const std::optional<eng::CursorOptions> now = eng::requested_cursor(world);
  // Only a free cursor is locked. One already grabbed in any mode is left as it is, so the request
  // is not repeated each frame.
  if (!now || now->grab_mode != eng::CursorGrabMode::None) return;
  eng::request_cursor(world, {false, eng::CursorGrabMode::Locked});
}

namespace {

// Run condition for the cursor lock: an open menu needs the cursor free, and so does a screen
// waiting for a key to bind.
bool menus_clear(const eng::World& world) {
  const state::UiFocus focus = state::ui_focus_of(world);
  return !focus.menu_open && !focus.key_capture;
}

}  // namespace

void GamepadPlugin::build(eng::App& app) {
  // Inserted with the environment's values right away, since apply_pad_settings later modifies
  // this resource and expects it to exist.
  app.insert_resource(pad_settings_from_env(base::env_text));
  // After a forced video's start, which makes its frame's render image.
  app.add_systems(eng::Startup, glyphs::build_button_glyphs)
      .after(cinematic::CinematicOrder::StartForcedCinematic)
      .writes<eng::RenderAssets, glyphs::ButtonGlyphs>();
  app.init_resource<pads::device::ActiveDevice>();
  app.init_resource<pads::device::PadFrame>();
  app.init_resource<Bindings>();
  app.init_resource<pads::device::SlotPads>();
  app.init_resource<pads::device::PadInjected>();
  app.init_resource<pads::device::Devices>();
  // The keys, the mouse and the pads keep their marks through the engine's
  // input layer, which also forgets them at each frame's end, with a window
  // or without one.
  if (!app.has_plugin<eng::InputPlugin>()) app.add_plugin<eng::InputPlugin>();
  // update_active_device reads these three message types each frame, so they are registered here
  // and do not depend on a window being there.
  app.world().add_message<eng::GamepadConnection>();
  app.world().add_message<eng::KeyboardInput>();
  app.world().add_message<eng::MouseButtonInput>();

  // Pads fed in by PadFeed::Produce arrive after the window's events of the same frame, and before
  // PreUpdate, where the systems below read them.
  app.configure_sets(eng::First, {pads::device::PadFeed::Produce}).after(eng::WindowSystems::Events);
  app.add_systems(eng::PreUpdate, apply_pad_settings)
      .in_set(state::Step::Devices)
      .writes<PadSettings>()
      .reads<settings::Settings>();
  // Chained because each frame's reading depends on the device choice: update_pad_frame looks up
  // the pad that update_active_device has just recorded.
  app.add_systems(eng::PreUpdate, {update_active_device, update_devices, update_pad_frame})
      .in_set(state::Step::Devices)
      .chain()
      .in_set(pads::device::PadSet::Update)
      .after(eng::InputSystems::Update)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::AccumulatedMouseMotion, eng::Gamepad, eng::State<state::GameState>, eng::Time, pads::device::PadFrame,
             pads::device::sony::SonyPads, state::UiFocus>()
      .writes<pads::device::ActiveDevice, pads::device::Devices>()
      .reads<gamepad::PadSettings, state::ModalDialog>()
      .reads<eng::Messages<eng::GamepadConnection>, eng::Messages<eng::KeyboardInput>,
             eng::Messages<eng::MouseButtonInput>>();
  // While the kill-streak selector is open the d-pad steps through it (F14 to F16).
  app.add_systems(eng::PreUpdate, inject_pad_bindings)
      .in_set(state::Step::Devices)
      .in_set(PadKeysSet::Inject)
      .in_set(pads::device::PadSet::Update)
      .after(eng::InputSystems::Update)
      .reads<killstreaks::StreakSelectorOpen>()
      .reads<combat::MatchRules>()
      .reads<cover::CoverSwitches>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<cover::CoverPrompt, cover::InCover, eng::State<state::GameState>, eng::Time, pads::device::ActiveDevice, pads::device::PadFrame,
             PadSettings, state::ModalDialog, state::UiFocus>()
      .writes<eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>, Bindings, pads::device::PadInjected>()
      // The pad's presses go in after the devices' own keys and buttons
      // are read, and on top of them.
      .after_writes<eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>>();
  app.add_systems(eng::PreUpdate, update_slot_pads)
      .in_set(state::Step::Devices)
      .in_set(pads::device::PadSet::Update)
      .after(eng::InputSystems::Update)
      .reads<killstreaks::StreakSelectorOpen, splitscreen::LocalPlayers, pads::device::sony::SonyPads>()
      .reads<combat::MatchRules>()
      .reads<cover::CoverSwitches>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<cover::CoverPrompt, cover::InCover, eng::Gamepad, eng::State<state::GameState>, eng::Time, PadSettings,
             state::ModalDialog, state::UiFocus>()
      .writes<pads::device::SlotPads>();
  const auto in_game = eng::in_state(GameState::InGame);
  // The lock reads the window after its settings are applied.
  app.add_systems(eng::Update, lock_cursor_for_pad)
      .in_set(state::Step::Settings)
      .run_if(in_game)
      .run_if(menus_clear)
      .reads<eng::State<state::GameState>, pads::device::ActiveDevice, state::UiFocus>()
      .reads<eng::Window, pads::device::PadFrame>()
      .writes<eng::CursorRequest>();
  // The rumble reads the players' input of the frame before the streaks hold
  // keys back and the input is gathered anew.
  app.add_systems(eng::Update, pad_rumble)
      .in_set(state::Step::Network)
      .run_if(in_game)
      .reads<eng::State<state::GameState>, PadSettings, pads::playstation::HidLink, splitscreen::PlayerInput>()
      .reads<eng::Messages<combat::Damage>, eng::Messages<weapons::ShotFired>>()
      .in_set(gamepad::GamepadOrder::PadRumble)
      // The rumble of a hit or a shot starts a frame after it: the pad's output is set with the
      // frame's input.
      .reads_previous<::eng::Messages<::combat::Damage>, ::eng::Messages<::weapons::ShotFired>>();
  // Added only if absent, so an app that has already added the assist plugin does not get it
  // twice.
  if (!app.has_plugin<assist::AssistPlugin>()) app.add_plugin<assist::AssistPlugin>();
  app.add_plugin<prompts::PromptsPlugin>();
  pads::playstation::start_playstation_pads(app);
}

}  // namespace gamepad
