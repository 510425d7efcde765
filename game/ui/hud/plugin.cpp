#include "game/flycam/flycam.hpp"
#include "game/state/phase.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/hud/hint.hpp"

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/user_files.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/ui/fonts.hpp"
#include "game/bipod/order_set.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/spectate.hpp"
#include "game/campaign/hud.hpp"
#include "game/campaign/order_set.hpp"
#include "game/content/factions.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/gamepad/glyphs.hpp"
#include "game/gamepad/in_use.hpp"
#include "game/gamepad/order_set.hpp"
#include "game/grenades/grenades.hpp"
#include "game/hq/base/base.hpp"
#include "game/hq/base/travel.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/movement/local_player.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/world_state.hpp"
#include "game/pads/device/devices.hpp"
#include "game/perf/perf.hpp"
#include "game/photo/photo.hpp"
#include "game/pickups/pickups.hpp"
#include "game/player/camera.hpp"
#include "game/settings/order_set.hpp"
#include "game/showcase_shadows/showcase_shadows.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/supply/order_set.hpp"
#include "game/ui/hud/ingame_setup.hpp"
#include "game/ui/hud/name_tags.hpp"
#include "game/ui/hud/supply_reveal_hud.hpp"
#include "game/ui/hud/update.hpp"
#include "game/ui/laptop_screen/laptop_screen.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/browser_records.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/records/shown_names.hpp"
#include "game/ui/ui.hpp"
#include "game/vision/night_vision.hpp"
#include "game/wardrobe/dress_set.hpp"
#include "game/world/load_data.hpp"
#include "nimbra/modern_water/water_set.hpp"

namespace ui::hud::hints {
namespace {

eng::Node hint_node(eng::Val bottom) {
  eng::Node n;
  n.position_type = eng::PositionType::Absolute;
  n.left = eng::Val::px(0);
  n.width = eng::Val::percent(100);
  n.bottom = bottom;
  n.justify_content = eng::JustifyContent::Center;
  return n;
}

eng::Visibility shown(bool on) { return on ? eng::Visibility::Inherited : eng::Visibility::Hidden; }

template <class Marker>
void set_visible(eng::World& world, bool on) {
  std::vector<eng::Entity> hints;
  for (auto [e] : world.query<>(eng::With<Marker, eng::Visibility>{})) hints.push_back(e);
  for (eng::Entity e : hints) world.set_if_changed(e, shown(on));
}

bool pad_active(const eng::World& world) { return gamepad::pad_in_use(world); }

}  // namespace

bool controls_hint_shown(const ControlsHintFacts& f) {
  return !f.cursor_grabbed && !f.menu_open && !f.pad_active && !f.selecting_airstrike && f.local_players <= 1 &&
         !f.hub && !f.campaign && !f.shot_run && !f.spectating;
}

bool cover_hint_shown(const CoverHintFacts& f) {
  return f.cover_play && f.available && !f.in_cover && !f.pad_active && f.local_players <= 1;
}

void hud_controls_hint(eng::World& world) {
  eng::Node root;
  root.position_type = eng::PositionType::Absolute;
  root.width = eng::Val::percent(100);
  root.height = eng::Val::percent(100);
  const eng::Entity r = world.spawn(std::move(root), eng::GlobalZIndex{1100}, eng::Name{"hint hud"},
                                    eng::DespawnOnExit{GameState::InGame});
  auto text = [&](std::string_view s, float size, eng::Val bottom, bool visible, auto marker) {
    world.spawn(hint_node(bottom), eng::Text{std::string(s)}, hint_font::hint_text_font(world, size), eng::TextColor{{1, 1, 1, 1}},
                eng::TextLayout{eng::text::TextAlign::Center, false}, eng::TextShadow{{4, 4}, {0, 0, 0, 0.75f}},
                shown(visible), marker, eng::ChildOf{r});
  };
  text(kControlsText, 16, eng::Val::px(60), true, HintText{});
  text("Press SPACE to mantle", 20, eng::Val::percent(58), false, MantleHint{});
  text("Press X to take cover", 20, eng::Val::percent(63), false, CoverHint{});
}

void hud_hint_update(eng::World& world) {
  const bool local = !world.query<>(eng::With<movement::LocalPlayer>{}).empty();
  // Without a local player (a bots-only match the player watches) nobody plays to be hinted.
  if (!local) {
    set_visible<HintText>(world, false);
    return;
  }
  ControlsHintFacts f;
  if (const std::optional<eng::CursorOptions> cursor = eng::requested_cursor(world))
    f.cursor_grabbed = cursor->grab_mode != eng::CursorGrabMode::None;
  if (const auto* core = world.try_resource<ui::MenuCore>()) f.menu_open = !core->open.empty();
  f.pad_active = pad_active(world);
  f.selecting_airstrike = world.try_resource<killstreaks::airstrike::Selecting>() != nullptr;
  f.local_players = splitscreen::local_player_count(world);
  f.hub = hq::hub_active(world);
  f.campaign = campaign::campaign_active(world);
  if (const auto* switches = world.try_resource<HintSwitches>()) f.shot_run = switches->shot_run;
  f.shot_run = f.shot_run || world.has_resource<PhotographedRun>();
  f.spectating = world.has_resource<bots::spectate::Spectator>();
  set_visible<HintText>(world, controls_hint_shown(f));
}

void hud_hint_mantle_update(eng::World& world) {
  std::size_t pawns = 0;
  bool can_mantle = false;
  for (auto [e, mover] : world.query<const movement::Mover>(eng::With<movement::LocalPlayer>{})) {
    ++pawns;
    can_mantle = mover.can_mantle;
  }
  set_visible<MantleHint>(world, pawns == 1 && can_mantle && !pad_active(world) &&
                                     splitscreen::local_player_count(world) <= 1);
}

void hud_hint_cover_update(eng::World& world) {
  // The flags belong to the living local player; without one there is no cover to offer.
  std::size_t alive = 0;
  cover::CoverPrompt prompt;
  for (auto [e, p] : world.query<const cover::CoverPrompt*>(eng::With<movement::LocalPlayer>{}, eng::Without<movement::Dead>{})) {
    ++alive;
    if (p) prompt = *p;
  }
  CoverHintFacts f;
  f.cover_play = cover::cover_enabled(world);
  f.available = alive == 1 && prompt.available;
  f.in_cover = alive == 1 && prompt.engaged;
  f.pad_active = pad_active(world);
  f.local_players = splitscreen::local_player_count(world);
  set_visible<CoverHint>(world, cover_hint_shown(f));
}

namespace {
// A font file is a few MiB at most; a larger one (or a device) is not read.
constexpr std::uint64_t kHintFontMaxBytes = 64u << 20;

// Start-up: loads the hint font into the UI's fonts once (nothing without the file).
void hud_hint_font_load(eng::World& world) {
  if (world.resource<hint_font::HintFont>().font) return;
  auto* fonts = world.try_resource_mut<eng::UiFonts>();
  const auto path = hint_font::hint_font_path(base::env_text("WINDIR"));
  if (!fonts || !path) return;
  // A regular file of a bounded size: a device or a pipe is refused at once.
  auto read = base::read_user_file(*path, kHintFontMaxBytes);
  if (!read || !*read) return;
  std::vector<std::uint8_t> bytes((*read)->begin(), (*read)->end());
  auto added = fonts->add_bytes(std::move(bytes));
  if (!added) return;
  world.insert_resource(hint_font::HintFont{*added});
  spdlog::debug("hud: hints in Bahnschrift");
}
}  // namespace

void HudPlugin::build(eng::App& app) {
  app.init_resource<hint_font::HintFont>();
  app.insert_resource(HintSwitches{base::env_text("TARNWICK_SHOT").has_value()});
  app.add_systems(eng::Startup, hud_hint_font_load).reads<hint_font::HintFont>().writes<eng::UiFonts>();
  // The controls' hints are spawned after the bipod's hint and before the
  // supply notice, as they were.
  app.add_systems(eng::OnEnter(GameState::InGame), hud_controls_hint)
      .in_set(MatchStartSet::Spawn)
      .reads<hint_font::HintFont>()
      
      .after(campaign::CampaignOrder::CampaignSoldiersSpawn)
      .after(bipod::BipodOrder::BipodSpawnHint)
      .before(::supply::SupplyOrder::SupplyNoticeSpawn)
          .inserts<eng::ChildOf, eng::Children, eng::ComputedNode, eng::DespawnOnExit<state::GameState>, eng::GlobalZIndex, eng::InheritedVisibility, eng::Name, eng::Node, eng::Text, eng::TextColor, eng::TextFont, eng::TextLayout, eng::TextShadow, eng::Transform, eng::UiTransform, eng::Visibility, eng::ZIndex, ui::hud::hints::CoverHint, ui::hud::hints::HintText, ui::hud::hints::MantleHint>();
  // The hints' frame, each after the one before it. Beside what they share,
  // each declares what it alone reads; they keep one place, as one
  // statement's systems do. They show and hide their parts after the frame's
  // other showing of things (the water's copies set their visibility).
  const std::source_location hints_at = std::source_location::current();
  const auto hint_step = [&app, hints_at](eng::SystemFn system) -> eng::SystemConfig {
    eng::SystemConfig c = app.add_systems(eng::Update, eng::SystemItem(system, hints_at));
    c
        .after_writes<eng::Visibility>()
        .in_set(state::Step::Settings)
        .run_if(eng::in_state(GameState::InGame))
        .reads<combat::MatchRules>()
        .reads<splitscreen::LocalPlayerCount>()
        .reads<world::CampaignLevelRunning>()
        .reads<cover::CoverPrompt, eng::State<state::GameState>, eng::Window, killstreaks::airstrike::Selecting,
               movement::Mover, ui::MenuCore, pads::device::ActiveDevice>()
        .writes<eng::Visibility>();
    return c;
  };
  // It reads the cursor's request before the pad's lock sets it.
  hint_step(hud_hint_update)
      .reads_previous<eng::CursorRequest>()
      .reads<hq::HubActive>()
      .reads<ui::hud::hints::HintSwitches, ui::hud::hints::PhotographedRun>()
      .reads<eng::CursorRequest>()
      .reads<bots::spectate::Spectator>();
  hint_step(hud_hint_mantle_update).after(hud_hint_update);
  // The hints read the grab after the bug report's close, and set their
  // nodes' visibility before the bodies and the streaks' prewarm set theirs.
  hint_step(hud_hint_cover_update)
      .after(hud_hint_mantle_update)
      .reads<cover::CoverSwitches>()
      ;
}

}  // namespace ui::hud::hints

namespace ui::hud {

// The HUD's systems that the menus' plugin adds at their places in its build
// (so each keeps its place among the systems added), ordered against the
// menus' own systems it is handed.
void add_ingame_setup(eng::App& app, eng::SystemFn content_load, bool (*exists)(const eng::World&)) {
  // The HUD's set-up reads the match's content before the wardrobe adds the
  // frame's ready zones to it.
  app.add_systems(eng::Update, hud_ingame_ui_setup)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Content)
      .after(content_load)
      .before(MenuSet::MenuInput)
      .run_if(eng::and_(eng::in_state(GameState::InGame), exists))
      .writes<hud::HudState>()
      .reads<content::Content, eng::State<state::GameState>, eng::UiImages, gamepad::glyphs::ButtonGlyphs>()
      // The in-match menus and the map's material images go into the content.
      .writes<ui::UiImageCaches, ui::assets::ContentRecord>()
      .in_set(ui::hud::HudOrder::HudIngameUiSetup);
}

void add_hud_frame(eng::App& app, eng::SystemFn menu_draw, eng::SystemFn ui_draw,
                   bool (*exists)(const eng::World&)) {
  // The HUD's frame: this frame's hub (the training base, the supply
  // reveal), match and player as the screens before it left them.
  app.add_systems(eng::Update, hud_update)
      .in_set(state::Step::Hud)
      .run_if(eng::and_(eng::in_state(GameState::InGame), exists))
      .reads<player::laptop_screen::LaptopScreenOn, killcam::KillcamBusy, killcam::record::History, hq::HubArmed,
             hq::RevealNear, settings::Settings, flycam::Flycam, perf::HudHidden, player::Spectating>()
      .reads<hq::HubActive, hq::HubStationAt, hq::reveal::RevealShown, hq::base::TravelPadAt, hq::base::HubHudShare,
             hud::NameTagStore>()
      .reads<campaign::Campaign, campaign::CampaignFlags, ::world::CampaignLevelRunning>()
      .reads<photo::PhotoMode>()
      .reads<killstreaks::carepackage::UseHints, settings::Settings, killstreaks::KeyLabels>()
      .reads<campaign::hud::ObjectiveMarker, ::supply::SupplyRecord, netplay::PingTable, netplay::LinkNotice>()
      .writes<hud::HudState>()
      .reads<combat::MatchRules>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<bots::Bot, movement::Dead, combat::Health, combat::Pawn, content::TeamFactions, eng::Camera,
             eng::GlobalTransform, eng::PerspectiveProjection, eng::SdlState, eng::State<state::GameState>, eng::Time,
             eng::Transform, eng::UiDefaultTarget, eng::Window, grenades::Flashed, grenades::Grenades,
             combat::LiveGrenade, grenades::Stunned, killcam::Killcam, killstreaks::airstrike::Selecting,
             killstreaks::uav::Radar, loadout::Loadout, match::Objectives, movement::Mover, movement::ViewAngles,
             netplay::GuestState, netplay::NetIdentity, netplay::Puppet, pickups::PickupHint, splitscreen::LocalSlot,
             splitscreen::PlayerInput, splitscreen::SlotCamera, match::MatchState, ui::hud::Minimap,
             vision::NightVisions, weapons::WeaponState>()
      .writes<ui::hud::ExtraHuds>()
      .reads<killstreaks::Killstreak>()
      // Each split-screen view's show-scores flag, put back after the views;
      // the stats, the open split-screen menus, the server list the classic
      // menus draw from and the names the feed and board show.
      .writes<ui::MenuCore>()
      .reads<ui::StatsStore, ui::LocalMenus, ui::BrowserView, ui::ShownNames, ui::assets::ContentRecord>()
      .reads<ui::MatchFigures>()
      .writes<ui::hud::ExtraHuds, ui::frontend::FontAtlases>()
      .in_set(ui::hud::HudOrder::HudUpdate);
}

void add_supply_reveal(eng::App& app, eng::SystemFn ui_draw, bool (*exists)(const eng::World&)) {
  app.add_systems(eng::Update, hud_supply_reveal)
      .in_set(state::Step::Hud)
      .run_if(eng::and_(eng::in_state(GameState::InGame), exists))
      .reads<hq::HubActive, hq::reveal::RevealShown>()
      .writes<hud::HudState, ui::frontend::FontAtlases>()
      .reads<eng::State<state::GameState>, ui::MenuCore, ui::StatsStore, ui::assets::ContentRecord>();
}

}  // namespace ui::hud
