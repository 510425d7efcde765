/*
 * Spawns three hidden hint panels when a match starts, then decides on each frame of play which of
 * them show. The frame system gathers facts from the world, a function without side effects turns
 * them into three flags, and marker components tie each flag to its panel. The rows under a panel
 * inherit its visibility, so a single write shows or hides a whole hint.
 */
#include "game/hq/hub_flags.hpp"
#include "game/gamepad/prompts/panels.hpp"

#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/campaign/mission_set.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/cover.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/gamepad/order_set.hpp"
#include "game/gamepad/prompts/prompts.hpp"
#include "game/hq/hub.hpp"
#include "game/match/match.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/player/player.hpp"
#include "game/player/order_set.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/state/ui_focus.hpp"
#include "game/vision/look.hpp"
#include "nimbra/modern_water/water_set.hpp"

namespace gamepad::prompts {
namespace {

// The text stays empty because a part with a button is drawn as its glyph.
PromptPart g(PadButton b) { return {b, ""}; }
PromptPart t(const char* s) { return {std::nullopt, s}; }

eng::Entity prompt_row(eng::World& world, std::vector<PromptPart> parts, float size, float gap, eng::Entity parent) {
  eng::Node n;
  n.align_items = eng::AlignItems::Center;
  n.justify_content = eng::JustifyContent::Center;
  n.column_gap = eng::Val::px(gap);
  return world.spawn(std::move(n), PadPrompt{std::move(parts), size}, eng::Visibility::Inherited, eng::ChildOf{parent});
}

// Full width with centred children centres the rows at any window size; the caller adds only the
// vertical position.
eng::Node panel_node() {
  eng::Node n;
  n.position_type = eng::PositionType::Absolute;
  n.width = eng::Val::percent(100);
  n.flex_direction = eng::FlexDirection::Column;
  n.align_items = eng::AlignItems::Center;
  return n;
}

// Writes only on a difference, so a steady frame leaves the component untouched; an entity without
// the component counts as different.
void show(eng::World& world, eng::Entity e, bool shown) {
  const eng::Visibility want = shown ? eng::Visibility::Inherited : eng::Visibility::Hidden;
  if (const auto* v = world.get<eng::Visibility>(e); !v || *v != want) world.insert(e, want);
}

}  // namespace

// Each glyph comes before its label, and a chord puts a "+" text between glyphs, as in Select +
// RightStickClick for the third person view. The labels are literals and are not read from any
// bindings, so a remapped control must be changed here as well.
std::vector<std::vector<PromptPart>> pad_hint_rows() {
  using B = PadButton;
  return {
      {g(B::South), t("Play   |  "), g(B::LeftStick), t("Move "), g(B::RightStick), t("Look "), g(B::LeftStickClick),
       t("Sprint "), g(B::RightStickClick), t("Knife "), g(B::South), t("Jump "), g(B::East), t("Crouch (hold: prone)")},
      {g(B::RightTrigger), t("Fire "), g(B::LeftTrigger), t("Aim "), g(B::West), t("Reload "), g(B::North),
       t("Switch weapon "), g(B::RightBumper), t("Frag "), g(B::LeftBumper), t("Special grenade "), g(B::DPadRight),
       t("Kill streak")},
      {g(B::Select), t("Scores "), g(B::Start), t("Menu "), g(B::DPadDown), t("Bodycam / Harnak gunplay "),
       g(B::LeftTrigger), t("+"), g(B::LeftStickClick), g(B::RightStickClick), t("Lean (Bodycam) "), g(B::DPadUp),
       t("Night vision "), g(B::Select), t("+"), g(B::RightStickClick), t("Third person")},
  };
}
std::vector<PromptPart> pad_mantle_parts() { return {t("Press"), g(PadButton::South), t("to mantle")}; }
std::vector<PromptPart> pad_cover_parts() { return {t("Press"), g(PadButton::East), t("to take cover")}; }

// The mantle and cover hints ignore the menu, the grab and the hub, so they can show while the
// overview is hidden: with pad_play, local_player, cursor_grabbed and can_mantle set, the result
// is {false, true, false}.
HintsShown pad_hints_shown(const HintFacts& f) {
  HintsShown s;
  s.overview = f.pad_play && f.local_player && !f.menu_open && !f.cursor_grabbed && !f.hub;
  s.mantle = f.pad_play && f.local_player && f.can_mantle;
  // Does not test local_player itself; it relies on the caller leaving cover_available false
  // unless there is exactly one local pawn.
  s.cover = f.pad_play && f.cover_play && f.cover_available && !f.in_cover;
  return s;
}

void spawn_pad_hints(eng::World& world) {
  auto panel = [&](auto marker, eng::Node n) {
    // Starts hidden so that nothing shows before the first visibility pass has decided. Nothing
    // here looks for existing panels, so the despawn on exit is what keeps a second match from
    // stacking another set.
    return world.spawn(std::move(n), marker, eng::GlobalZIndex{1100}, eng::Visibility::Hidden,
                       eng::DespawnOnExit{GameState::InGame});
  };
  eng::Node overview = panel_node();
  overview.bottom = eng::Val::px(52);
  overview.row_gap = eng::Val::px(4);
  const eng::Entity hint = panel(PadHint{}, overview);
  // The loop keeps the returned temporary alive, so its rows can be moved out instead of copied.
  for (auto& row : pad_hint_rows()) prompt_row(world, std::move(row), 26, 6, hint);
  eng::Node mantle = panel_node();
  mantle.top = eng::Val::percent(58);
  prompt_row(world, pad_mantle_parts(), 32, 7, panel(PadMantleHint{}, mantle));
  // Placed lower than the mantle panel because both hints can be on in the same frame.
  eng::Node cover = panel_node();
  cover.top = eng::Val::percent(63);
  prompt_row(world, pad_cover_parts(), 32, 7, panel(PadCoverHint{}, cover));
}

void pad_hint_visibility(eng::World& world) {
  HintFacts f;
  const auto& active = world.resource<pads::device::ActiveDevice>();
  // A player count of zero passes this test too; the pawn count below rules that case out.
  f.pad_play = active.kind != pads::device::kKeyboardMouse && splitscreen::local_player_count(world) < 2;
  std::size_t locals = 0;
  eng::Entity local;
  // With several local pawns, the entity and the mantle flag are just those of the last one
  // visited. They mean something only when the count is exactly one, hence the reset after the
  // loop.
  for (auto [e, mover] : world.query<const movement::Mover>(eng::With<movement::LocalPlayer>{})) {
    ++locals;
    local = e;
    f.can_mantle = mover.can_mantle;
  }
  f.local_player = locals == 1;
  if (!f.local_player) f.can_mantle = false;
  f.menu_open = state::ui_focus_of(world).menu_open;
  // Without a cursor request the flag stays false, which counts as a free cursor.
  if (const std::optional<eng::CursorOptions> cursor = eng::requested_cursor(world))
    f.cursor_grabbed = cursor->grab_mode != eng::CursorGrabMode::None;
  f.hub = hq::hub_active(world);
  f.cover_play = cover::cover_enabled(world);
  // The local_player test must come first: without exactly one pawn, the entity is either unset or
  // an arbitrary one of several.
  f.in_cover = f.local_player && world.has<cover::InCover>(local);
  const auto* prompt = f.local_player ? world.get<cover::CoverPrompt>(local) : nullptr;
  // A dead pawn gets no hint even if its prompt still reads available, and a pawn without a prompt
  // component yields null, which is tested before it is read.
  f.cover_available = f.local_player && !world.has<movement::Dead>(local) && prompt && prompt->available;
  const HintsShown s = pad_hints_shown(f);
  // Collected first and applied afterwards, because show can insert a component and that must not
  // happen while a query is being iterated.
  std::vector<std::pair<eng::Entity, bool>> changes;
  for (auto [e] : world.query<>(eng::With<PadHint>{})) changes.emplace_back(e, s.overview);
  for (auto [e] : world.query<>(eng::With<PadMantleHint>{})) changes.emplace_back(e, s.mantle);
  for (auto [e] : world.query<>(eng::With<PadCoverHint>{})) changes.emplace_back(e, s.cover);
  for (auto [e, shown] : changes) show(world, e, shown);
}

void PromptsPlugin::build(eng::App& app) {
  // The pads' plugin keeps the device in use that the hints follow.
  eng::needs<PromptsPlugin, gamepad::GamepadPlugin>(app);
  // The hints are spawned over the body camera's overlay.
  app.add_systems(eng::OnEnter(GameState::InGame), spawn_pad_hints)
      .in_set(MatchStartSet::Spawn)
      .after(bodycam::BodycamSet::Overlay)
      
          .inserts<eng::ChildOf, eng::Children, eng::ComputedNode, eng::DespawnOnExit<state::GameState>, eng::GlobalZIndex, eng::InheritedVisibility, eng::Node, eng::Transform, eng::UiTransform, eng::Visibility, eng::ZIndex, PadCoverHint, PadHint, PadMantleHint, PadPrompt>();
  // It reads the grab after the pad's lock and before the click's, and
  // shows its hints after the water's copies, the mission's screens and the
  // hub's ambient life set their nodes' visibility.
  app.add_systems(eng::Update, pad_hint_visibility)
      .in_set(state::Step::World)
      .after(campaign::MissionSet::Screens)
      .after(hq::HubSet::Ambient)
      .before(player::PlayerOrder::GrabCursor)
      .run_if(eng::in_state(GameState::InGame))
      .reads<hq::HubActive>()
      .reads<combat::MatchRules>()
      .reads<cover::CoverSwitches>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<cover::CoverPrompt, eng::CursorRequest, eng::State<state::GameState>, eng::Visibility, eng::Window,
             pads::device::ActiveDevice, movement::Mover, state::UiFocus>()
      .in_set(gamepad::prompts::PromptsOrder::PadHintVisibility);
}

}  // namespace gamepad::prompts
