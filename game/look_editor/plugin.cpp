/*
 * Runs the look editor: opens and closes its panel, turns keyboard, gamepad and pointer input into
 * look values, and registers the systems involved. Seven systems run in a fixed chain each update,
 * starting with the toggle, which removes and builds the panel. The pointer system then fills in
 * BtnState, which the slider and button systems consume before the refresh shows the result. They
 * share the Editor resource and the look_hold flag; a page change only sets editor.rebuild, so the
 * new page appears when the toggle next runs.
 */
#include "game/look_editor/editor.hpp"
#include "drelk/generic/menu.hpp"
#include "game/pads/device/devices.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "engine/core/plugin_needs.hpp"
#include "game/atmos/climate.hpp"
#include "game/bots/spectate_set.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/campaign/order_set.hpp"
#include "game/dev/dev.hpp"
#include "game/flycam/flycam.hpp"
#include "game/hq/order_set.hpp"
#include "game/look_editor/panel.hpp"
#include "game/look_editor/sun_water.hpp"
#include "game/ragdoll/ragdoll.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/per_map.hpp"
#include "game/state/phase.hpp"
#include "game/ui/order_set.hpp"

namespace look_editor {

namespace {

using eng::GamepadButton;
using eng::KeyCode;

// Without a Time resource this is 0, and then the wait in handle_env never ends.
float now_of(const eng::World& world) {
  const auto* t = world.try_resource<eng::Time>();
  return t ? t->elapsed_secs() : 0.0f;
}

// True if at least one usable pad passes the test. The test is a plain function pointer, so
// lambdas passed here can't capture.
bool any_pad(const eng::World& world, bool (*test)(const eng::Gamepad&)) {
  for (const auto& [e, pad] : pads::device::usable_pads(world))
    if (test(*pad)) return true;
  return false;
}

void set_cursor(eng::World& world, bool free) {
  eng::request_cursor(world, {free, free ? eng::CursorGrabMode::None : eng::CursorGrabMode::Locked});
}

// Only the state changes here; look_editor_toggle removes the panel's entities when it finds the
// editor closed. The hold flag is cleared so that the comparison look doesn't outlast the panel.
// `lock_cursor` is false when the fly camera takes over.
void close_editor(eng::World& world, Editor& editor, bool lock_cursor) {
  editor.open = false;
  look_hold().store(false);
  if (lock_cursor) set_cursor(world, false);
}

// The environment's requests, once per map change after the first 4 s.
bool handle_env(eng::World& world, Editor& editor, float now) {
  const std::uint32_t changes = state::current_map_changes();
  // The change count is recorded only after the wait, so a map change at 2 s is handled on the
  // first frame past 4 s rather than lost. The comparison with the stored count then keeps the
  // requests from running again on the same map.
  if (changes == editor.env_handled_for || !(now > 4.0f)) return false;
  editor.env_handled_for = changes;
  const std::string map = state::current_map_name();
  if (auto set = base::env_text("TARNWICK_LOOKEDIT_SET"))
    for (const auto& [key, value] : parse_lookedit_set(*set, map)) tune::look_value_set(key, value);
  // Comes after the values are set, so that the save can include them. The showcase look is the
  // one saved if a preset is active, otherwise the normal one.
  if (base::env_present("TARNWICK_LOOKEDIT_SAVE"))
    eng::log::info("map look: {}", look_file_save(atmos::climate::climate_showcase_preset(world) != nullptr));
  bool request = false;
  if (auto text = base::env_text("TARNWICK_LOOKEDIT")) {
    if (auto page = parse_lookedit_page(*text)) {
      editor.page = *page;
      // A request toggles the editor, so with the panel already open it would close it; hence it
      // is made only when closed.
      request = !editor.open;
    }
  }
  return request;
}

void look_editor_toggle(eng::World& world) {
  const float now = now_of(world);
  const auto* keys = world.try_resource<eng::ButtonInput<KeyCode>>();
  // The pad shortcut is Select held while D-pad down is pressed. look_editor_keys ignores D-pad
  // down while Select is held, so opening doesn't also move the selection.
  const bool asked = (keys && keys->just_pressed(KeyCode::F9)) || any_pad(world, [](const eng::Gamepad& p) {
                       return p.buttons.pressed(GamepadButton::Select) && p.buttons.just_pressed(GamepadButton::DPadDown);
                     });
  // The dev tools check is reached only on an actual press, not on every frame.
  bool request = asked && dev::log_dev_tools_disabled(world.try_resource<dev::DevTools>(), "the look editor (F9)");
  auto& editor = world.resource_mut<Editor>();
  if (handle_env(world, editor, now)) request = true;
  const bool pad_b = any_pad(world, [](const eng::Gamepad& p) { return p.buttons.just_pressed(GamepadButton::East); });
  if (editor.open) {
    if (pad_b || request) close_editor(world, editor, true);
  } else if (request) {
    editor.open = true;
    // Saving starts out aimed at the look that is running now; the save-as line can switch it
    // afterwards.
    editor.save_showcase = atmos::climate::climate_showcase_preset(world) != nullptr;
    editor.rebuild = true;
    set_cursor(world, true);
  }
  // Runs on every update while closed, so it also clears the panel after closes made by the button
  // system or on leaving the match. Entities are collected first so that none is despawned while
  // the query is being walked.
  if (!editor.open || editor.rebuild) {
    std::vector<eng::Entity> panels;
    for (auto [e] : world.query<>(eng::With<Panel>{})) panels.push_back(e);
    auto cmds = world.commands();
    for (eng::Entity e : panels) cmds.despawn(e);
  }
  // Comes after the removal above, so a rebuild replaces the old panel instead of adding a second
  // one.
  if (editor.open && editor.rebuild) {
    editor.rebuild = false;
    auto cmds = world.commands();
    build_look_panel(cmds, state::current_map_name(), editor, atmos::climate::climate_showcase_preset(world));
  }
}

// The pointer over the editor's buttons: pressed while the left button is
// held over one, and where across it the cursor is.
void look_button_pointer(eng::World& world) {
  if (!world.resource<Editor>().open) return;
  std::optional<glm::vec2> cursor;
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    cursor = w.cursor_position();
    break;
  }
  const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>();
  // Without mouse input `held` is false, which also keeps the `mouse->` access further down from
  // being reached.
  const bool held = mouse && mouse->pressed(eng::MouseButton::left());
  for (auto [e, n, state] : world.query<const eng::ComputedNode, eng::Mut<BtnState>>()) {
    std::optional<float> across;
    bool over = false;
    // Nodes that have no layout yet or no area can't be hit, and the size check also avoids a
    // division by zero below.
    if (cursor && n.laid_out && n.size.x > 0 && n.size.y > 0) {
      const glm::vec2 p = *cursor - n.position;
      over = p.x >= 0 && p.y >= 0 && p.x < n.size.x && p.y < n.size.y;
      // Not limited to 0..1: with a node 400 px wide at x = 100, a cursor at 300 gives 0.5 and one
      // at 540 gives 1.1. slider_value clamps it, so a drag past the end stays at the end.
      across = p.x / n.size.x;
    }
    // A press starts over the button and lasts while the button is held.
    const bool pressed = held && (state.pressed || (over && mouse->just_pressed(eng::MouseButton::left())));
    // `changed` is true only on the frame where `pressed` flips, which lets the button system act
    // once per click.
    const BtnState next{pressed, pressed != state.pressed, across};
    if (next.pressed != state.pressed || next.changed != state.changed || next.cursor_x != state.cursor_x) state = next;
  }
}

// Handles keys and pads alike while the editor is open. Page changes come first and end the call;
// otherwise the selected row is adjusted, reset or saved, and the hold flag is settled last.
void look_editor_keys(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  if (!editor.open) return;
  const float now = now_of(world);
  const eng::ButtonInput<KeyCode> no_keys;
  const auto* key_input = world.try_resource<eng::ButtonInput<KeyCode>>();
  // An empty input stands in when there is no keyboard resource, so the pads still work.
  const eng::ButtonInput<KeyCode>& k = key_input ? *key_input : no_keys;
  bool lb = false, rb = false, up = false, down = false, right = false, left = false, a = false, x = false, y = false,
       lt = false;
  // Input from all usable pads is merged. D-pad left and right and LT are read as held, because
  // stepping repeats and the hold lasts; the others count once per press.
  for (const auto& [e, pad] : pads::device::usable_pads(world)) {
    const auto& b = pad->buttons;
    lb |= b.just_pressed(GamepadButton::LeftTrigger);
    rb |= b.just_pressed(GamepadButton::RightTrigger);
    up |= b.just_pressed(GamepadButton::DPadUp);
    down |= b.just_pressed(GamepadButton::DPadDown) && !b.pressed(GamepadButton::Select);
    right |= b.pressed(GamepadButton::DPadRight);
    left |= b.pressed(GamepadButton::DPadLeft);
    a |= b.just_pressed(GamepadButton::South);
    x |= b.just_pressed(GamepadButton::West);
    y |= b.just_pressed(GamepadButton::North);
    lt |= b.pressed(GamepadButton::LeftTrigger2);
  }
  const bool previous_page = k.just_pressed(KeyCode::PageUp) || lb;
  const bool next_page = k.just_pressed(KeyCode::PageDown) || rb;
  // Leaves at once, because the selection now refers to the new page and no row of it should react
  // to this frame's input.
  if (previous_page || next_page) {
    editor.page = step_page(editor.page, previous_page, next_page);
    editor.selected = 0;
    editor.rebuild = true;
    return;
  }
  const std::vector<std::uint32_t> rows = page_rows(editor.page);
  if (rows.empty()) return;
  const auto n = static_cast<std::uint32_t>(rows.size());
  editor.selected = step_selection(editor.selected, n, k.just_pressed(KeyCode::ArrowUp) || up,
                                   k.just_pressed(KeyCode::ArrowDown) || down);
  const std::uint32_t row = rows[editor.selected];
  const LookRow& spec = LOOK_ROWS[row];
  const LookLive live = live_values(world);
  const bool water = look_water_editable(editor.water_found, atmos::climate::climate_showcase_preset(world));
  const bool step_up = k.pressed(KeyCode::ArrowRight) || right;
  const bool step_down = k.pressed(KeyCode::ArrowLeft) || left;
  // Left and right together cancel to 0, which repeat_step also treats as a release.
  const std::int32_t d = step_up == step_down ? 0 : (step_up ? 1 : -1);
  if (repeat_step(editor, d, now))
    look_row_set(row, live, stepped_value(spec, look_row_value(row, live).value, d), water);
  // Flips a switch row: a value of 0 becomes 1 and 1 becomes 0.
  if (a && spec.kind == ValueKind::OnOff)
    look_row_set(row, live, 1.0f - std::round(look_row_value(row, live).value), water);
  if (k.just_pressed(KeyCode::Delete) || x) look_row_reset(row);
  if ((k.pressed(KeyCode::ControlLeft) && k.just_pressed(KeyCode::KeyS)) || y) {
    editor.note = look_file_save(editor.save_showcase);
    editor.note_until = now + 4.0f;
  }
  // LT sets the flag on every frame it is held. On release the branch below sees the flag on with
  // H up and clears it, unless the panel's hold button is down. That button state comes from the
  // previous update, since look_editor_buttons runs later in the chain.
  if (lt) {
    look_hold().store(true);
  } else {
    const bool h = k.pressed(KeyCode::KeyH);
    if (h != look_hold().load()) {
      if (h) look_hold().store(true);
      else if (!editor.hold_button) look_hold().store(false);
    }
  }
}

// A pressed track goes on following the cursor after it leaves the track, because BtnState stays
// pressed until the mouse button is let go.
void look_slider_drag(eng::World& world) {
  if (!world.resource<Editor>().open) return;
  const LookLive live = live_values(world);
  // Values are worked out first and applied after the query, all from the same live snapshot.
  std::vector<std::pair<std::uint32_t, float>> sets;
  for (auto [e, track, state] : world.query<const Track, const BtnState>())
    if (state.pressed && state.cursor_x && track.row < LOOK_ROWS.size())
      sets.emplace_back(track.row, slider_value(LOOK_ROWS[track.row], live, *state.cursor_x));
  const bool water =
      look_water_editable(world.resource<Editor>().water_found, atmos::climate::climate_showcase_preset(world));
  for (const auto& [row, value] : sets) look_row_set(row, live, value, water);
}

// The hold button acts for as long as it is pressed; the other buttons act once, on the frame the
// press starts.
void look_editor_buttons(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  if (!editor.open) return;
  const float now = now_of(world);
  bool hold_pressed = false, hold_changed = false;
  std::vector<Btn> acted;
  for (auto [e, btn, state] : world.query<const Btn, const BtnState>()) {
    if (btn.kind == BtnKind::Hold) {
      hold_pressed |= state.pressed;
      hold_changed |= state.changed;
    }
    if (state.changed && state.pressed) acted.push_back(btn);
  }
  // hold_button tells look_editor_keys not to clear the flag while H is up.
  if (hold_pressed) {
    editor.hold_button = true;
    look_hold().store(true);
  } else {
    editor.hold_button = false;
    // Cleared only on the frame of release. Doing so whenever the button is up would cancel a hold
    // made with H or LT.
    if (hold_changed) look_hold().store(false);
  }
  for (const Btn& b : acted) {
    switch (b.kind) {
      case BtnKind::Tab:
        // The index is limited to the last page. As with the page keys, the selection returns to
        // the top row and the panel is rebuilt.
        editor.page = std::min(b.index, kLookPageCount - 1);
        editor.selected = 0;
        editor.rebuild = true;
        break;
      case BtnKind::ResetRow: look_row_reset(b.index); break;
      case BtnKind::Save:
        editor.note = look_file_save(editor.save_showcase);
        editor.note_until = now + 4.0f;
        break;
      case BtnKind::ResetMap:
        // Replaces the whole set of values with an empty one. No file is saved here, hence the
        // wording of the note.
        tune::look_values_replace({});
        editor.note = "Map reset to its defaults (Save to keep it so)";
        editor.note_until = now + 4.0f;
        break;
      // Already handled above, before the switch.
      case BtnKind::Hold: break;
      case BtnKind::SaveAs: editor.save_showcase = !editor.save_showcase; break;
      case BtnKind::Close: close_editor(world, editor, true); break;
      case BtnKind::FlyCam:
        // The cursor isn't locked from here, unlike with Close, as the view passes to the fly
        // camera.
        close_editor(world, editor, false);
        world.resource_mut<flycam::Flycam>().on = true;
        break;
    }
  }
}

// Runs when the match is left. It makes no cursor request, and the next toggle run removes the
// panel.
void close_on_leave(eng::World& world) {
  world.resource_mut<Editor>().open = false;
  look_hold().store(false);
}

}  // namespace

// Missing time-of-day or weather resources are replaced by default-constructed ones, so callers
// needn't check for them.
LookLive live_values(const eng::World& world) {
  const auto* tod = world.try_resource<atmos::climate::TimeOfDay>();
  const auto* weather = world.try_resource<atmos::climate::Weather>();
  const atmos::climate::TimeOfDay no_tod;
  const atmos::climate::Weather no_weather;
  return look_live_values(find_sun_light(world), tod ? *tod : no_tod, weather ? *weather : no_weather,
                          atmos::climate::lit_by_tod_bakes(world));
}

// Wraps at both ends. Adding the count before subtracting 1 keeps the unsigned sum from going
// below zero: from page 0, previous gives the last page. If both are asked for, previous wins.
std::uint32_t step_page(std::uint32_t page, bool previous, bool next) {
  page = std::min(page, kLookPageCount - 1);
  if (previous) return (page + kLookPageCount - 1) % kLookPageCount;
  if (next) return (page + 1) % kLookPageCount;
  return page;
}

// Wraps within n rows: with n = 3, previous from 0 gives (0 + 3 - 1) % 3 = 2. Both at once cancel
// out. The final min brings a selection left over from a longer page back into range.
std::uint32_t step_selection(std::uint32_t selected, std::uint32_t n, bool previous, bool next) {
  if (n == 0) return 0;
  if (next) selected = (selected + 1) % n;
  if (previous) selected = (selected + n - 1) % n;
  return std::min(selected, n - 1);
}

// Returns true on the frames where a held direction should step. A press at 10.00 s steps at once,
// again from 10.35 s, then at most every 0.06 s. It must also be called with 0 when nothing is
// held, since that resets the timer so the next press steps at once. Reversing direction counts as
// a new press.
bool repeat_step(Editor& editor, std::int32_t direction, float now) {
  if (direction == 0) {
    editor.repeat_dir = 0;
    editor.repeat_at = 0.0f;
    return false;
  }
  if (direction == editor.repeat_dir) {
    if (now < editor.repeat_at) return false;
    editor.repeat_at = now + 0.06f;
    return true;
  }
  editor.repeat_dir = direction;
  editor.repeat_at = now + 0.35f;
  return true;
}

// A switch row flips whichever way it is stepped; other rows move by one step. The result isn't
// limited to the row's range here.
float stepped_value(const LookRow& row, float value, std::int32_t direction) {
  if (row.kind == ValueKind::OnOff) return 1.0f - std::round(value);
  return value + static_cast<float>(direction) * row.step;
}

// Maps a position along the track to a value, rounded to a multiple of the step counted from zero.
// With a range of 0 to 10, a step of 0.5 and t = 0.33, 3.3 / 0.5 = 6.6 rounds to 7 and gives 3.5.
// The step must not be zero.
float slider_value(const LookRow& row, const LookLive& live, float t) {
  const auto [lo, hi] = look_row_range(row, live);
  t = std::clamp(t, 0.0f, 1.0f);
  return row.step * std::round(((hi - lo) * t + lo) / row.step);
}

float fill_percent(const LookRow& row, const LookLive& live, float value) {
  const auto [lo, hi] = look_row_range(row, live);
  // An empty or reversed range shows an empty bar and avoids dividing by zero. Otherwise 6 in a
  // range of 0 to 24 gives 25 percent.
  if (!(hi > lo)) return 0.0f;
  return std::clamp((value - lo) / (hi - lo), 0.0f, 1.0f) * 100.0f;
}

// A held value is shown bare. Otherwise the suffix tells whether the number follows the running
// hour, bearing, elevation or wetness, or is a default.
std::string row_value_label(const LookRow& row, const RowValue& value) {
  std::string text = look_value_text(row, value.value);
  if (value.held) return text;
  const bool live = row.live == LiveSource::Hour || row.live == LiveSource::Bearing ||
                    row.live == LiveSource::Elevation || row.live == LiveSource::Wetness;
  return text + (live ? " (now)" : " (default)");
}

// Pages count from zero and one leading plus is accepted: "+3" gives 3, while "++3", "-1" and an
// empty text give nothing.
std::optional<std::uint32_t> parse_lookedit_page(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  auto n = base::parse_u64(text);
  if (!n) return std::nullopt;
  // Limited while still 64 bits wide, so a huge number gives the last page instead of wrapping
  // when narrowed.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, kLookPageCount - 1));
}

// Semicolons stand for line breaks, so several entries fit in one environment variable: "one;two"
// is read as two lines.
tune::KeyMap parse_lookedit_set(std::string_view text, std::string_view map) {
  std::string lines(text);
  std::replace(lines.begin(), lines.end(), ';', '\n');
  return look_text_parse(look_key_for_map(lines, map));
}

// Notes come out in a fixed order, one per line with no trailing break, and the result is empty
// when none applies. All but the hold note belong to a particular page.
std::string panel_notes(const NoteInputs& in) {
  std::vector<const char*> notes;
  if (in.page == 0 && !in.rebaked)
    notes.push_back(
        "No baked time-of-day lighting here: the lightmaps stay at Harnak's hour, so the clock keeps within 1.5 h of it.");
  if (in.page == 0 && !in.clock_runs) notes.push_back("The clock runs with the showcase only (this map's is off).");
  if (in.page == 0 && in.sun_far_from_baked)
    notes.push_back("The sun is far from where Harnak baked it: baked light and shadows won't follow it.");
  if (in.page == kWaterPage && !in.water_editable) notes.push_back("No water on this map.");
  if (in.page == 4 && !in.weather_runs) notes.push_back("Weather runs with the showcase only (this map's is off).");
  if (in.hold) notes.push_back("Showing Harnak's look (A/B)");
  std::string out;
  for (const char* n : notes) {
    if (!out.empty()) out += '\n';
    out += n;
  }
  return out;
}

namespace {
// While the editor is open the cursor stays free for its panel.
void look_editor_input_context(eng::World& world) {
  // Called on every update with the current state, open or closed, so that closing the editor also
  // ends its hold.
  splitscreen::update_editor_hold<splitscreen::LookEditorHold>(world, world.resource<Editor>().open);
}
}  // namespace

void LookEditorPlugin::build(eng::App& app) {
  // The editor's Fly Camera button hands the view to the fly camera.
  eng::needs<LookEditorPlugin, flycam::FlycamPlugin>(app);
  // A DevTools resource that is already present is kept; the environment is consulted only when
  // there is none.
  if (!app.world().has_resource<dev::DevTools>()) app.insert_resource(dev::DevTools::from_env());
  app.init_resource<Editor>();
  app.init_resource<LookFileLoaded>();
  // The hold is set after the input context's writers, where it ran while
  // it wrote the context with them.
  app.add_systems(eng::Update, look_editor_input_context)
      .after(campaign::CampaignOrder::CampaignInputContext)
      .after(hq::HqOrder::HubInputContext)
      .in_set(state::Step::Menus)
      .reads<look_editor::Editor>()
      .writes<splitscreen::LookEditorHold>();
  app.add_systems(eng::OnEnter(GameState::Loading), look_file_load)
      .reads<atmos::climate::GenericClimateRow>()
      .writes<LookFileLoaded>();
  app.add_systems(eng::OnEnter(GameState::InGame), look_file_load)
      .in_set(MatchStartSet::Content)
      .reads<atmos::climate::GenericClimateRow>()
      .writes<LookFileLoaded>();
  // Leaving the match closes the editor and drops the hold, so neither carries over into the next
  // one.
  app.add_systems(eng::OnExit(GameState::InGame), close_on_leave).writes<look_editor::Editor>();
  // One after another; the toggle and the buttons (Close, FlyCam) ask for
  // the cursor before the menus do (the split-screen ones, then the match's).
  eng::SystemFn previous = nullptr;
  // The order matters: BtnState must be fresh before the sliders and buttons read it, and the
  // refresh comes after every edit so the panel shows this update's values.
  for (eng::SystemFn system : {look_editor_toggle, look_button_pointer, look_editor_keys, look_slider_drag,
                               look_editor_buttons, look_panel_refresh, water_look}) {
    eng::SystemConfig c = app.add_systems(eng::Update, system)
                              .in_set(state::Step::Overlays)
                              .reads<pads::device::sony::SonyPads>()
                              .reads<eng::ButtonInput<eng::KeyCode>, eng::Gamepad, eng::Time, state::PerMapValues>()
                              .writes<eng::Assets<eng::ExtendedMaterial>, look_editor::Editor>()
                              .reads<atmos::climate::GenericClimateRow>();
    if (previous) c.after(previous);
    // The first follows the frame's look: the water's settings and the wet
    // surfaces, which write the materials the editor writes.
    else c;
    // Remembered so that the next system in the list is ordered after this one.
    previous = system;
    // Only these two can reach set_cursor, directly or through close_editor.
    if (system == look_editor_toggle || system == look_editor_buttons) c.writes<eng::CursorRequest>();
    if (system == look_editor_toggle) c.reads<dev::DevTools>();
    if (system == look_editor_buttons) c;
  }
  // The editor's sun moves after every pose of the frame, the shake and the
  // ragdolls (all touch the transforms).
  app.add_systems(eng::PostUpdate, sun_look)
      .after(camera_shake::ShakeSet::Apply)
      .after(ragdoll::RagdollSet::Simulate)
      .before(eng::TransformSystems::Propagate)
      .after(ui::draw::DrawOrder::DrawListToNodes)
      .in_set(state::Step::Poses)
      .reads<atmos::climate::TimeOfDay, eng::Name>()
      .writes<eng::DirectionalLight, eng::Transform>()
      .reads<atmos::climate::GenericClimateRow>()
          .inserts<look_editor::SunBase>();
}

}  // namespace look_editor
