#include "drelk/generic/menu.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/ui/hud/update.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <set>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/bots/bot.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/campaign/friends.hpp"
#include "game/clutter/order_set.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/dev/dev.hpp"
#include "game/flycam/flycam.hpp"
#include "game/glass/order_set.hpp"
#include "game/grenades/grenades.hpp"
#include "game/hq/hub.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/records/streaks.hpp"
#include "game/loadout/loadout.hpp"
#include "game/loadout/switch.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/link_notice.hpp"
#include "game/netplay/world_state.hpp"
#include "game/perf/perf.hpp"
#include "game/photo/photo.hpp"
#include "game/pickups/pickups.hpp"
#include "game/player/camera.hpp"
#include "game/player/input_set.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/state.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/split.hpp"
#include "game/ui/frontend/font.hpp"
#include "game/ui/hud/airstrike_map.hpp"
#include "game/ui/hud/compass_material.hpp"
#include "game/ui/hud/draw.hpp"
#include "game/ui/hud/events.hpp"
#include "game/ui/hud/feedback.hpp"
#include "game/ui/hud/hub_labels.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/ingame_setup.hpp"
#include "game/ui/hud/kill_feed.hpp"
#include "game/ui/hud/minimap_setup.hpp"
#include "game/ui/hud/name_tags.hpp"
#include "game/ui/hud/notices.hpp"
#include "game/ui/hud/panels.hpp"
#include "game/ui/hud/supply_reveal_hud.hpp"
#include "game/ui/laptop_screen/laptop_screen.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/pad/pad.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/records/shown_names.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "game/vision/night_vision.hpp"
#include "game/weapons/explosive_defs.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "nimbra/modern_water/water.hpp"

namespace ui::hud {

std::pair<float, float> logical_window_size(const eng::World& world) {
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    const float k = w.scale_factor > 0 ? w.scale_factor : 1.0f;
    return {static_cast<float>(w.size.x) / k, static_cast<float>(w.size.y) / k};
  }
  if (auto size = eng::ui_default_target_size(world)) return {size->x, size->y};
  return {640, 480};
}

namespace {

void move_all(std::vector<draw::DrawCommand>& commands, float dx, float dy) {
  for (auto& c : commands) draw::move_command(c, dx, dy);
}


std::optional<ViewedPlayer> viewed_player(const eng::World& world, std::uint64_t slot, const HudState& view) {
  for (auto [e, ls, pawn, health, weapon, mover, tf, angles] :
       world.query<const splitscreen::LocalSlot, const combat::Pawn, const combat::Health, const weapons::WeaponState,
                   const movement::Mover, const eng::Transform, const movement::ViewAngles>()) {
    if (ls.slot != slot) continue;
    ViewedPlayer p;
    p.entity = e;
    p.id = pawn.id;
    p.generation = static_cast<std::uint8_t>(e.generation);
    p.team = static_cast<std::uint8_t>(pawn.team);
    p.name = pawn.name;
    p.health = health.hp;
    p.weapon = weapon;
    p.stance = mover.stance;
    p.position = tf.translation;
    p.yaw = angles.yaw;
    if (const auto* dead = world.get<movement::Dead>(e)) {
      const auto* watched = world.get<player::Spectating>(e);
      p.death = DeathRecord{dead->killer, dead->respawn_at,
                            watched ? std::optional<std::string>(watched->name) : std::nullopt};
    }
    p.hold = world.has<player::AwaitingClass>(e);
    if (const auto* in = world.get<splitscreen::PlayerInput>(e)) p.device = in->device;
    if (const auto* g = world.get<grenades::Grenades>(e)) p.grenades = GrenadeCounts{g->frags, g->specials, g->special_kind};
    if (const auto* f = world.get<grenades::Flashed>(e)) p.flash = FlashRecord{f->until, f->duration};
    if (const auto* s = world.get<grenades::Stunned>(e)) p.tint_end = s->until;
    if (const auto* l = world.get<loadout::Loadout>(e)) {
      p.loadout = l;
      if (l->alt_kind == loadout::kAltInventory)
        if (const auto alt = loadout::loadout_alt_weapon_ammo(weapon.clip, weapon.reserve, *l); alt && alt->first) {
          p.inventory = alt->first.get();
          p.inventory_total = alt->second;
        }
    }
    (void)view;
    return p;
  }
  return std::nullopt;
}

std::optional<ViewCamera> view_camera(const eng::World& world, std::uint64_t slot) {
  for (auto [e, sc, proj, g] :
       world.query<const splitscreen::SlotCamera, const eng::PerspectiveProjection, const eng::GlobalTransform>()) {
    if (sc.slot != slot) continue;
    ViewCamera c;
    c.fov_y = proj.fov_y;
    c.position = g.translation();
    return c;
  }
  return std::nullopt;
}

// Whether a gun's label is only its weapon's raw name ("AK47", "ak47:acog"),
// as a class made outside the menus gives it (the stock class, a networked
// guest's class as the host resolved it, a bot's): no name to show.
bool raw_weapon_label(const loadout::ClassGun& gun) {
  const std::string_view spec = gun.spec, weapon = spec.substr(0, spec.find(':'));
  return gun.label.empty() || base::iequals(gun.label, spec) || base::iequals(gun.label, weapon);
}

// Weapon label of the view: the loadout's current entry, else (and in place
// of a raw name) the weapon's display name.
void update_weapon_label(const assets::ContentHandle& content, HudState& view, const ViewedPlayer& p, float now) {
  std::string label;
  auto display_name = [&](const weapons::WeaponRef& stats) {
    return stats && content && !stats->display_name.empty() ? localize_text(*content, "@" + stats->display_name)
                                                            : std::string();
  };
  if (p.loadout) {
    const loadout::Loadout& l = *p.loadout;
    if (l.live_slot < l.weapons.size()) {
      label = l.weapons[l.live_slot].label;
      if (raw_weapon_label(l.weapons[l.live_slot]))
        if (std::string shown = display_name(l.live_slot < l.stats.size() ? l.stats[l.live_slot] : nullptr);
            !shown.empty())
          label = std::move(shown);
    }
  } else {
    label = display_name(p.weapon.stats);
  }
  if (label != view.weapon_label) {
    view.weapon_label = std::move(label);
    view.label_time = now;
  }
}

}  // namespace

std::optional<std::array<float, 4>> hud_view_share(std::uint32_t players, std::uint32_t view) {
  players = std::clamp<std::uint32_t>(players, 1, 4);
  if (view >= players) return std::nullopt;
  if (players == 1) return std::array<float, 4>{0, 0, 1, 1};
  if (players == 2) return view == 0 ? std::array<float, 4>{0, 0, 1, 0.5f} : std::array<float, 4>{0, 0.5f, 1, 1};
  if (players == 3) {
    if (view == 0) return std::array<float, 4>{0, 0, 1, 0.5f};
    if (view == 1) return std::array<float, 4>{0, 0.5f, 0.5f, 1};
    return std::array<float, 4>{0.5f, 0.5f, 1, 1};
  }
  const float x = static_cast<float>(view % 2) * 0.5f, y = static_cast<float>(view / 2) * 0.5f;
  return std::array<float, 4>{x, y, x + 0.5f, y + 0.5f};
}

HudState& hud_view_state(HudState& first, ExtraHuds& extra, std::size_t v) {
  if (v == 0) return first;
  if (extra.views.size() < v) extra.views.resize(v);
  return extra.views[v - 1];
}

HudSwitches hud_read_switches(const eng::World& world) {
  const auto& s = settings::settings_of(world);
  HudSwitches sw;
  sw.modern = s.hud_modern;
  sw.crosshair = s.crosshair;
  sw.hitmarkers = s.hitmarkers;
  sw.killfeed = s.kill_feed;
  sw.damage_direction = s.damage_direction;
  sw.drawfps = s.fps_counter;
  sw.xp_popups = s.xp_popups;
  sw.xp_bar = s.xp_bar;
  sw.minimap_rotates = s.minimap_rotates;
  sw.hardcore = combat::match_hardcore(world);
  sw.mode = combat::match_mode(world);
  const campaign::CampaignFlags campaign = campaign::campaign_flags(world);
  sw.campaign = campaign::campaign_active(world);
  sw.no_weapons = campaign.weapons_taken;
  sw.hide_compass = campaign.hud_hidden;
  if (const auto* mission = world.try_resource<campaign::Campaign>())
    sw.mission_over = sw.campaign && mission->state != campaign::MissionState::Playing;
  sw.hub = hq::hub_active(world);
  sw.laptop_up = player::laptop_screen::laptop_screen_on(world);
  sw.networked = netplay::hud_netplay_flag(world);
  return sw;
}

void hud_update(eng::World& world) {
  // The airstrike map counts as drawn only in a frame whose draw shows it.
  if (const auto* hud = world.try_resource<HudState>(); hud && hud->airstrike_map_drawn)
    world.resource_mut<HudState>().airstrike_map_drawn = false;
  if (!world.has_resource<MenuCore>()) return;
  const assets::ContentHandle& content = world.resource<assets::ContentRecord>().content;
  if (!world.resource<HudState>().class_notices_to_log.empty())
    hud_log_class_notices(world.resource_mut<HudState>(), content);
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  {
    auto& hud = world.resource_mut<HudState>();
    const float ms = time.delta_secs() * 1000.0f;
    hud.frame_ms = (hud.frame_ms > 0 || std::isnan(hud.frame_ms)) ? hud.frame_ms + (ms - hud.frame_ms) * 0.05f : ms;
    hud.minimap.reset();
    for (auto& v : world.resource_mut<ExtraHuds>().views) v.minimap.reset();
  }
  auto clear_all = [&] {
    world.resource_mut<HudState>().draw_entries.clear();
    for (auto& v : world.resource_mut<ExtraHuds>().views) v.draw_entries.clear();
  };
  // A mission's scripts hide the whole HUD by holding "compass" at "0" with
  // "ammocounterhide" at "1".
  const bool script_hidden = campaign::campaign_active(world) && campaign::campaign_flags(world).hud_hidden;
  if (photo::photo_mode_enabled(world) || flycam::flycam_flying(world) || perf::perf_hide_hud(world) || script_hidden)
    return clear_all();
  // The show-scores flag of the menus' core is written back below.
  const MenuCore& core = world.resource<MenuCore>();
  const StatsStore& stats = world.resource<StatsStore>();
  const LocalMenus& local = world.resource<LocalMenus>();
  if (!core.open.empty()) {
    world.resource_mut<HudState>().draw_entries.clear();
    return;
  }
  const auto* use_hints = world.try_resource<killstreaks::carepackage::UseHints>();
  const frontend::LentFonts lent(core, world.try_resource_mut<frontend::FontAtlases>());
  const auto [win_w, win_h] = logical_window_size(world);
  const std::uint32_t players = std::max<std::uint32_t>(splitscreen::local_player_count(world), 1);
  const HudSwitches switches = hud_read_switches(world);
  const auto* match = world.try_resource<match::MatchState>();
  const auto* killcam = world.try_resource<killcam::Killcam>();
  const auto* minimap = world.try_resource<Minimap>();
  // The objective modes keep their state as a resource; the panels read it from the world.
  const bool objectives = world.has_resource<match::Objectives>();
  const auto* night = world.try_resource<vision::NightVisions>();
  std::vector<ActiveUav> uavs;
  if (const auto* radar = world.try_resource<killstreaks::uav::Radar>())
    for (const auto& s : radar->sweeps) {
      ActiveUav u;
      if (const auto* t = std::get_if<killstreaks::uav::TeamOwner>(&s.owner)) u.team_or_generation = t->team;
      if (const auto* pw = std::get_if<killstreaks::uav::PawnOwner>(&s.owner)) {
        if (const auto* pawn = world.get<combat::Pawn>(pw->pawn)) u.owner = pawn->id;
        u.team_or_generation = static_cast<std::uint8_t>(pw->pawn.generation);
      }
      u.start = s.start;
      u.end = s.end;
      uavs.push_back(u);
    }
  std::vector<draw::DrawCommand> combined;
  bool airstrike_map = false;
  // The show-scores flag the menus' state holds is the first player's; each
  // other view shows the board while its own player holds the scores key, or
  // once the match is over, and the first player's flag is put back after.
  const bool first_board = core.scoreboard_visible;
  const bool match_over = match && match->outcome != match::kRunning;
  // In the hub only its own HUD shows, but inside the range and the course.
  const bool hub_only = hq::hub_active(world) && !hq::hub_armed(world);
  for (std::uint32_t v = 0; v < players && !hub_only; ++v) {
    const auto share = hud_view_share(players, v);
    if (!share) break;
    if (v < local.local_player_uis.size() && !local.local_player_uis[v].open.empty() && players > 1) continue;
    const float ox = players == 1 ? 0 : (*share)[0] * win_w, oy = players == 1 ? 0 : (*share)[1] * win_h;
    const float vw = ((*share)[2] - (*share)[0]) * win_w, vh = ((*share)[3] - (*share)[1]) * win_h;
    HudState& view = hud_view_state(world.resource_mut<HudState>(), world.resource_mut<ExtraHuds>(), v);
    HudInputs in;
    in.slot = v;
    in.player = viewed_player(world, v, view);
    for (auto [e, ls, hint] : world.query<const splitscreen::LocalSlot, const pickups::PickupHint>())
      if (ls.slot == v) {
        view.swap_offer = hint.name;
        break;
      }
    if (in.player) update_weapon_label(content, view, *in.player, now);
    if (v >= 1) {
      const auto* input = in.player ? world.get<splitscreen::PlayerInput>(in.player->entity) : nullptr;
      const bool board = in.player ? match_over || (input && input->key_held(eng::KeyCode::Tab)) : first_board;
      if (core.scoreboard_visible != board) world.resource_mut<MenuCore>().scoreboard_visible = board;
    }
    in.view = &view;
    in.shared = &world.resource<HudState>();
    in.radar = &hud_view_state(world.resource_mut<HudState>(), world.resource_mut<ExtraHuds>(),
                               std::min<std::size_t>(view.radar_view, v));
    in.minimap = minimap;
    in.camera = view_camera(world, v);
    in.objectives = objectives;
    in.uavs = uavs;
    in.killcam = killcam && killcam->replay.has_value();
    if (match) in.match = *match;
    if (night && v < night->slots.size()) in.night_vision = {night->slots[v].time, night->slots[v].on};
    in.now = now;
    in.switches = switches;
    if (v == 0 && switches.campaign) in.friend_name = campaign::campaign_friend_name_text();
    in.slot_prompt = published_slot_entry(use_hints, v);
    if (v == 0)
      if (const auto* link = world.try_resource<netplay::LinkNotice>()) in.link_notice = link->text;
    in.activate_key = settings::settings_of(world).activate_key;
    in.key_labels = world.try_resource<killstreaks::KeyLabels>();
    in.world = &world;
    in.airstrike_map_drawn = &airstrike_map;
    std::vector<draw::DrawCommand> items;
    HudPainter painter{items, core, stats, content, screen_map(vw, vh)};
    auto mm = hud_draw(painter, in);
    if (players > 1) move_all(items, ox, oy);
    combined.insert(combined.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    if (mm) {
      mm->x += ox;
      mm->y += oy;
    }
    hud_view_state(world.resource_mut<HudState>(), world.resource_mut<ExtraHuds>(), v).minimap = std::move(mm);
  }
  if (core.scoreboard_visible != first_board) world.resource_mut<MenuCore>().scoreboard_visible = first_board;
  // The headquarters hub's labels, over the whole window after the views.
  std::vector<draw::DrawCommand> hub;
  HudPainter whole{hub, core, stats, content, screen_map(win_w, win_h)};
  hud_hub_labels(whole, world, now);
  combined.insert(combined.end(), std::make_move_iterator(hub.begin()), std::make_move_iterator(hub.end()));
  world.resource_mut<HudState>().draw_entries = std::move(combined);
  if (airstrike_map) world.resource_mut<HudState>().airstrike_map_drawn = true;
}

namespace {

// TARNWICK_HUDLOG: the log tells what the HUD shows that leaves no other
// trace (each name tag text the first time, the airstrike map each time it
// comes up, each new hitmarker pop and kill marker of split-screen views
// 2-4), for headless runs.
void hud_shown_log(eng::World& world) {
  struct Seen {
    std::set<std::string> tags, objective_icons;
    bool map = false;
    std::vector<std::pair<float, float>> pops;  // per extra view: the last hit pop and kill logged
  };
  Seen& seen = world.local<Seen>();
  if (const auto* extra = world.try_resource<ExtraHuds>()) {
    if (seen.pops.size() < extra->views.size()) seen.pops.resize(extra->views.size(), {kNever, kNever});
    for (std::size_t v = 0; v < extra->views.size(); ++v) {
      const HudState& h = extra->views[v];
      auto& [pop, kill] = seen.pops[v];
      if (h.kill_time != kNever && h.kill_time != kill)
        eng::log::info("hud: player {} kill marker shown", v + 2);
      else if (h.hit_start_time != kNever && h.hit_start_time != pop)
        eng::log::info("hud: player {} hitmarker shown", v + 2);
      pop = h.hit_start_time;
      kill = h.kill_time;
    }
  }
  // The objective icons (minimap icons and waypoints) the frame drew, each name once.
  for (const auto& c : world.resource<HudState>().draw_entries)
    if (const auto* i = std::get_if<draw::HudImage>(&c);
        i && (i->image.starts_with("waypoint_") || i->image.starts_with("compass_waypoint")) &&
        seen.objective_icons.insert(i->image).second)
      eng::log::info("hud: objective icon shown: {}", i->image);
  if (const auto* store = world.try_resource<NameTagStore>())
    for (const NameTag& t : store->tags)
      if (seen.tags.insert(t.text).second) eng::log::info("hud: name tag shown: {}", t.text);
  const bool map = world.resource<HudState>().airstrike_map_drawn;
  if (map && !seen.map) eng::log::info("hud: airstrike map shown");
  seen.map = map;
}

// What the crosshair's target and the frame's events both read and write,
// declared alike (they were one step before the events moved after the
// frame's reactions).
void declare_hud_intake(eng::SystemConfig& config) {
  config.after(hud_ingame_ui_setup)
      .run_if(eng::in_state(GameState::InGame))
      .writes<HudState>()
      .reads<combat::MatchRules>()
      .reads<combat::Hitbox, combat::Pawn, eng::GlobalTransform, eng::State<state::GameState>, eng::Time,
             eng::physics::SpatialQuery, killstreaks::uav::Radar, splitscreen::LocalSlot, splitscreen::SlotCamera>()
      .writes<ui::hud::ExtraHuds>()
      .reads<loadout::Loadout>()
      .reads<weapons::ExplosiveDefs, weapons::WeaponState>();
}

}  // namespace

void hud_register(eng::App& app) {
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(std::string(kCompassShaderPath), std::string(compass_shader_source()));
  app.init_resource<HudState>();
  app.init_resource<ExtraHuds>();
  app.init_resource<NameTagStore>();
  // The minimap reads the content the glass panes add to and is filled
  // before the clutter adds its own.
  app.add_systems(eng::OnEnter(GameState::InGame), hud_minimap_update)
      .in_set(MatchStartSet::Spawn)
      .after(glass::GlassOrder::SpawnGlassPanes)
      .before(clutter::ClutterOrder::SpawnClutter)
      .writes<HudState>()
      .reads<content::Content>()
      .writes<ui::hud::Minimap>();
  // The HUD's state is filled in this order: its set-up for the match, the
  // views' players and the crosshair's target (from the frame's input), the
  // frame's events (once the frame's shots, damage, kills and calls are
  // made, so a hitmarker shows in the frame of its shot, as its sound plays),
  // then the frame's HUD. The views' players are found where the events were
  // taken before: that walk of the pawns keeps its place in the frame.
  app.init_resource<FrameViewers>();
  app.add_systems(eng::Update, hud_find_viewers)
      .in_set(state::Step::Menus)
      .after(hud_ingame_ui_setup)
      .before(crosshair_target_update)
      .run_if(eng::in_state(GameState::InGame))
      .writes<FrameViewers>()
      .reads<combat::Pawn, eng::State<state::GameState>, splitscreen::LocalSlot>();
  declare_hud_intake(app.add_systems(eng::Update, crosshair_target_update)
                         .in_set(state::Step::Menus)
                         .in_set(ui::hud::HudOrder::CrosshairTargetUpdate));
  // The events' radar contacts read each pawn's perks; every view's events
  // are taken here, views 2-4's after the first view's.
  declare_hud_intake(app.add_systems(eng::Update, hud_collect_events)
                         .in_set(state::Step::Events)
                         .reads<FrameViewers, ui::ShownNames, movement::LocalPlayer>()
                         .reads<combat::LoadoutFacts, eng::Transform>()
                         .reads<eng::Messages<combat::Damage>, eng::Messages<combat::Killed>,
                                eng::Messages<killstreaks::StreakNotice>, eng::Messages<netplay::MixedContentNotice>,
                                eng::Messages<weapons::HitConfirmed>, eng::Messages<weapons::ShotFired>>());
  // After the crosshair's target, as the tags ran before ties fell to the
  // place of a system: a bot match played with the tags first differs. They
  // read the places and visibility the pad prompts and the water's copies
  // write before those do.
  if (!app.world().has_resource<dev::Motives>()) app.insert_resource(dev::Motives::from_env());
  app.add_systems(eng::Update, hud_name_tags)
      .in_set(state::Step::Menus)
      .after(crosshair_target_update)
      .before(pad::PadOrder::PadPromptParts)
      .run_if(eng::in_state(GameState::InGame))
      .writes<NameTagStore>()
      .reads<dev::Motives>()
      .reads<combat::MatchRules>()
      .reads<bots::Bot, combat::Hitbox, combat::Pawn, eng::GlobalTransform, eng::InheritedVisibility,
             eng::State<state::GameState>, eng::Time, eng::Transform, eng::physics::SpatialQuery, movement::Mover,
             splitscreen::LocalSlot, splitscreen::SlotCamera>()
      .reads<ui::ShownNames>();
  // The flat map's click sees the laptop screen of the frame before.
  app.add_systems(eng::Update, airstrike_map_click)
      .in_set(state::Step::Menus)
      .run_if(eng::in_state(GameState::InGame))
      .reads<player::laptop_screen::LaptopScreenOn>()
      .reads<eng::ButtonInput<eng::MouseButton>, eng::State<state::GameState>, killstreaks::airstrike::Selecting,
             ui::hud::Minimap>()
      .reads<eng::Window>()
      .in_set(ui::hud::HudOrder::AirstrikeMapClick);
  if (base::env_present("TARNWICK_HUDLOG"))
    app.add_systems(eng::Update, hud_shown_log)
        .in_set(state::Step::Hud)
        .after(hud_update)
        .before(hud_supply_reveal)
        .reads<HudState>()
        .reads<NameTagStore>()
        .run_if(eng::in_state(GameState::InGame))
        .reads<eng::State<state::GameState>, ui::hud::ExtraHuds>();
  laptop_screen::laptop_screen_register(app);
}

}  // namespace ui::hud
