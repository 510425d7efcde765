/*
 * Turns the world and one view's HudInputs into the plain records that the HUD's draw calls take,
 * with one step function for each panel. A step first checks that its panel applies, returning
 * early when a needed world, player, match or switch is missing, then gathers from world queries
 * and resources and hands the result to the painter. The score panel and the scoreboard both read
 * hud_match_view, so they show the same scores and clock. The order of minimap and compass matters
 * in the modern look: whichever runs first may draw the compass rail, and compass_step learns of
 * it through rail_drawn.
 */
#include "game/ui/hud/panel_steps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/env.hpp"
#include "drelk/generic/menu.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/campaign/hud.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/factions.hpp"
#include "game/grenades/live.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killcam/record.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/match/practice_targets.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/world_state.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/tune/store.hpp"
#include "game/ui/browser_records.hpp"
#include "game/ui/hud/ammo.hpp"
#include "game/ui/hud/compass.hpp"
#include "game/ui/hud/compass_material.hpp"
#include "game/ui/hud/events.hpp"
#include "game/ui/hud/kill_feed.hpp"
#include "game/ui/hud/killcam_overlay.hpp"
#include "game/ui/hud/marks.hpp"
#include "game/ui/hud/minimap.hpp"
#include "game/ui/hud/modern.hpp"
#include "game/ui/hud/modern/panels.hpp"
#include "game/ui/hud/modern/sprites.hpp"
#include "game/ui/hud/name_tags.hpp"
#include "game/ui/hud/objectives.hpp"
#include "game/ui/hud/streak_panel.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/ui/records/shown_names.hpp"
#include "game/ui/record_set.hpp"

namespace ui::hud {

namespace {

// The clamp comes before the cast so that a large unsigned count can't turn negative: 3000000000
// becomes 2147483647.
std::int32_t saturate(std::uint64_t v) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int32_t>::max()));
}

// Projects a world point into the view's own pixels with the slot's camera.
struct ViewProjector {
  // Borrowed from the HudInputs, so a projector must not outlive that world. While it is null,
  // every point projects to nothing.
  const eng::World* world = nullptr;
  std::uint32_t slot = 0;
  glm::uvec2 size{1, 1};
  // Looks the camera up again for each point and uses the first one whose slot matches. The result
  // is empty when the slot has no perspective camera, so callers must be ready to skip a point.
  std::optional<glm::vec2> operator()(glm::vec3 point) const {
    if (!world) return std::nullopt;
    for (auto [e, sc, cam, tf, proj] : world->query<const splitscreen::SlotCamera, const eng::Camera,
                                                    const eng::GlobalTransform, const eng::PerspectiveProjection>()) {
      if (sc.slot != slot) continue;
      // A copy, because the query gives const cameras and the viewport has to be cleared without
      // touching the world's own camera.
      eng::Camera view = cam;
      view.viewport.reset();  // the painter's pixels are the view's own
      return eng::world_to_viewport(view, tf, proj, size, point);
    }
    return std::nullopt;
  }
};

// The painter's map size becomes whole pixels, at least 1 by 1, so a view that is not laid out yet
// never gives a zero size. A width of 1279.6 becomes 1279, and 0.4 becomes 1.
ViewProjector projector(const HudPainter& p, const HudInputs& in) {
  return {in.world, in.slot,
          {static_cast<std::uint32_t>(std::max(p.map.width, 1.0f)), static_cast<std::uint32_t>(std::max(p.map.height, 1.0f))}};
}

// Asks for less than ViewProjector does: a slot camera without a perspective projection still has
// a forward direction here, though no point can be projected with it.
std::optional<glm::vec3> camera_forward(const HudInputs& in) {
  if (!in.world) return std::nullopt;
  for (auto [e, sc, tf] : in.world->query<const splitscreen::SlotCamera, const eng::GlobalTransform>())
    if (sc.slot == in.slot) return tf.forward();
  return std::nullopt;
}

// Either sign is enough: an outcome other than running, or a winner already set. Having no match
// at all counts as not over.
bool match_over(const HudInputs& in) {
  return in.match && (in.match->outcome != match::kRunning || in.match->winner.has_value());
}
// Also false once the match is over, even for a player who is still standing.
bool alive(const HudInputs& in) {
  return in.player && !in.player->hold && !match_over(in) && !in.player->death;
}

// The variable counts only when its text parses to at least one distance; being set is not enough.
bool practice_targets() {
  const auto targets = base::env_text("TARNWICK_TARGETS");
  return targets && !match::parse_distances(*targets).empty();
}
// The record holding the view's side's pings and sweep.
const HudState* radar_of(const HudInputs& in) { return in.radar ? in.radar : in.shared; }

// Without a minimap, north falls back to the x axis, so the compass and heading tape can still be
// drawn.
glm::vec2 north_of(const HudInputs& in) {
  return in.minimap ? glm::vec2(in.minimap->north[0], in.minimap->north[1]) : glm::vec2(1, 0);
}

}  // namespace

// The objective clock is applied after the match clock on purpose, since it replaces that value
// when there is one. It also works with no match set.
HudMatchView hud_match_view(const eng::World& world, const HudInputs& in) {
  HudMatchView v;
  if (in.player) {
    v.on_side = true;
    // The side has to be 0 or 1, matching the two team scores below, so any other team number is
    // shown as side 0.
    v.side = in.player->team <= 1 ? in.player->team : 0;
  }
  if (in.match) {
    v.team_scores[0] = saturate(in.match->allies_score);
    v.team_scores[1] = saturate(in.match->axis_score);
    v.free_for_all = in.match->mode == match::kFreeForAll;
    // An ended match's clock stands where the match ended.
    const float at = in.match->outcome != match::kRunning ? in.match->end_time : in.now;
    // With a limit of 600, a start at 20 and the time at 140, 120 seconds have passed and 480 are
    // left. Nothing stops the value from going below zero here.
    const float left = in.match->time_limit - (at - in.match->start_time);
    // Any limit that is not finite gives plus infinity, so readers have a single value to test for
    // a match without a clock.
    v.seconds_left = std::isfinite(in.match->time_limit) ? left : std::numeric_limits<float>::infinity();
  }
  // The bomb modes' match has no clock of its own: the round clock or the planted bomb's fuse is shown.
  if (const auto* o = world.try_resource<match::Objectives>())
    if (const auto clock = match::objective_clock_left(*o, in.now)) v.seconds_left = *clock;
  // In free-for-all a pawn's kills are its score. The list includes the player's own score, in
  // query order, and own_score keeps its default if the player's entity has no pawn.
  if (v.free_for_all) {
    for (auto [e, pawn] : world.query<const combat::Pawn>()) {
      v.all_scores.push_back(saturate(pawn.kills));
      if (in.player && e == in.player->entity) v.own_score = saturate(pawn.kills);
    }
  }
  return v;
}

// Gives one row per pawn, dead ones included, in query order; no sorting is done here.
std::vector<ScoreboardPlayer> scoreboard_players(const eng::World& world) {
  std::vector<ScoreboardPlayer> out;
  for (auto [e, pawn] : world.query<const combat::Pawn>()) {
    ScoreboardPlayer p;
    p.entity = e;
    p.side = static_cast<std::uint8_t>(pawn.team);
    // spare: the assists; the ping table is keyed by the network pawn id
    const std::optional<std::uint16_t> net = netplay::net_pawn_id(world, e);
    // Network ids are unsigned 16-bit values, so -1 can mark a pawn without one and never match a
    // real id.
    p.record = {hud_shown_name(world, e, pawn.name), pawn.kills, pawn.deaths, pawn.spare,
                net ? std::int32_t{*net} : std::int32_t{-1}};
    p.dead = world.has<movement::Dead>(e);
    // A bot without a persona leaves the bot rank empty.
    if (const auto* bot = world.get<bots::Bot>(e); bot && bot->persona)
      p.bot = BotRank{bot->persona->rank, bot->persona->prestige};
    out.push_back(std::move(p));
  }
  return out;
}

// Draws nothing unless there is a camera and the world holds a tag store. Tags are projected with
// this slot's camera, so each split-screen view places them for itself.
void hud_bot_labels(HudPainter& p, const HudInputs& in) {
  if (!in.camera) return;
  const ViewProjector project = projector(p, in);
  const auto icon = [&](std::uint32_t rank, std::uint32_t prestige) {
    return rank_icon_name(p.content, static_cast<std::int32_t>(rank), static_cast<std::int32_t>(prestige));
  };
  if (const auto* store = in.world ? in.world->try_resource<NameTagStore>() : nullptr)
    draw_name_tags(p, store->tags, in.slot, in.camera->position, project, icon);
}

// An empty result means no minimap was drawn and, in the modern look, no compass rail either.
std::optional<MinimapView> minimap_step(HudPainter& p, const HudInputs& in) {
  if (!in.minimap || !in.player || !in.world) return std::nullopt;
  const eng::World& world = *in.world;
  const bool ffa = in.switches.mode == 1;
  MinimapInputs mi;
  mi.player = in.player->position;
  mi.yaw = in.player->yaw;
  for (auto [e, pawn, tf, angles] :
       world.query<const combat::Pawn, const eng::Transform, const movement::ViewAngles>()) {
    MinimapPawn mp;
    mp.position = tf.translation;
    mp.yaw = angles.yaw;
    mp.viewer = e == in.player->entity;
    // In free-for-all this is true for the player's own pawn as well, so the viewer flag has to be
    // used to tell it apart.
    mp.enemy = ffa || static_cast<std::uint8_t>(pawn.team) != in.player->team;
    mp.dead = world.has<movement::Dead>(e);
    mi.pawns.push_back(mp);
  }
  if (const HudState* radar = radar_of(in)) {
    // Pings of pawns that have since died are kept and flagged here, whereas compass_step drops
    // them.
    for (const auto& [e, ping] : radar->fire_pings) mi.enemy_pings.push_back({ping, world.has<movement::Dead>(e)});
    mi.uav_pings = radar->uav_pings;
    mi.sweep_active = radar->sweep_active;
    mi.sweep_start = radar->sweep_time;
  }
  mi.targets = practice_targets();
  mi.modern = in.switches.modern;
  mi.rotate = in.switches.minimap_rotates;
  mi.now = in.now;
  if (in.objectives) mi.objectives = world.try_resource<match::Objectives>();
  mi.team = in.player->team;
  // Must be read before anything is drawn, as it marks where the map picture is inserted later.
  // With 40 items already present, the classic look inserts at 40, beneath all of the minimap's
  // marks. The modern frame puts its backdrop at 40, so the map goes in at 41; if the frame added
  // nothing, it stays at 40.
  const std::size_t first = p.items.size();
  std::size_t map_at = first;
  if (mi.modern) {
    // The sprite-sheet frame and compass rail; the map goes over the frame's
    // dark backdrop (its first entry) and under its grid and border.
    hud_modern_minimap_frame(p);
    if (p.items.size() > first) map_at = first + 1;
    hud_modern_compass(p, minimap_orientation(*in.minimap, in.player->yaw, mi.rotate).heading);
  }
  // The marks are drawn first because inserting the picture needs the view returned here. The
  // index saved earlier still places the picture beneath them.
  MinimapView view = hud_minimap_draw(p, *in.minimap, mi);
  // The map picture under the minimap's marks.
  insert_compass_map(p.items, map_at, view);
  return view;
}

void compass_step(HudPainter& p, const HudInputs& in, bool rail_drawn) {
  if (!in.player || !in.world) return;
  // The sprite-sheet look shows its compass rail in place of the strip: the
  // minimap's step draws it with the map, this one without a map.
  if (in.switches.modern) {
    if (rail_drawn) return;
    // Only north is filled in and the other fields keep their defaults, so the heading must depend
    // on north and yaw alone.
    Minimap m;
    const glm::vec2 north = north_of(in);
    m.north = {north.x, north.y};
    hud_modern_compass(p, minimap_orientation(m, in.player->yaw, true).heading);
    return;
  }
  const eng::World& world = *in.world;
  CompassInputs c;
  c.north = north_of(in);
  c.player = in.player->position;
  c.yaw = in.player->yaw;
  if (const HudState* radar = radar_of(in)) {
    // A ping's strength falls in a straight line with its age: with a ping time of 4 seconds, a
    // ping 1 second old gets 0.75. Older pings go below zero, as nothing is clamped or removed
    // here.
    const float ping_time = tune::get(tunable::kMinimapEnemyPingTime);
    for (const auto& [e, ping] : radar->fire_pings)
      if (!world.has<movement::Dead>(e)) c.enemies.push_back({ping.at, 1 - (in.now - ping.time) / ping_time});
    const float uav_time = tune::get(tunable::kMinimapUavPingTime);
    for (const TimedPoint& ping : radar->uav_pings) c.enemies.push_back({ping.at, 1 - (in.now - ping.time) / uav_time});
  }
  // The tunable is a float used as a switch, on above 0.5. Living enemies are added at full
  // strength, so one that also has a ping appears twice, at the ping's point and at its present
  // position.
  if (practice_targets() || tune::get(tunable::kCompassShowEnemies) > 0.5f) {
    const bool ffa = in.switches.mode == 1;
    for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>()) {
      if (e == in.player->entity || world.has<movement::Dead>(e)) continue;
      if (ffa || static_cast<std::uint8_t>(pawn.team) != in.player->team) c.enemies.push_back({tf.translation, 1});
    }
  }
  hud_compass_draw(p, c);
}

// Needs only the player. Without a world or a current objective the tape is still drawn, just with
// no objective on it.
void heading_tape_step(HudPainter& p, const HudInputs& in) {
  if (!in.player) return;
  // The mission's current objective point (inches, the outside game's axes), when it has one.
  std::optional<glm::vec2> objective;
  if (const campaign::hud::ObjectiveMarker m =
          in.world ? campaign::hud::objective_marker(*in.world) : campaign::hud::ObjectiveMarker{};
      m.present != 0)
    objective = glm::vec2(m.position[0], m.position[1]);
  hud_heading_tape_draw(p, north_of(in), in.player->yaw, in.player->position, objective);
}

void kill_feed_step(HudPainter& p, const HudInputs& in) {
  if (!in.shared) return;
  std::vector<Notice> rows;
  // A notice without a view belongs to every view. Filtering comes before trimming, so notices
  // meant for another view don't use up this one's rows.
  for (const Notice& n : in.shared->notices)
    if (!n.view || *n.view == in.slot) rows.push_back(n);
  // Drops rows from the front, keeping the ones added last. If the limit were 4, six rows would
  // lose their first two.
  if (rows.size() > kFeedRows) rows.erase(rows.begin(), rows.end() - kFeedRows);
  hud_kill_feed_step(p, rows, in.now, !in.switches.modern);
}

void score_panel_step(HudPainter& p, const HudInputs& in) {
  const HudSwitches& sw = in.switches;
  if (in.killcam || sw.hardcore || sw.campaign || sw.hub || !in.world || !in.match) return;
  hud_score_panel(p, hud_match_view(*in.world, in), !sw.modern);
}

void scoreboard_step(HudPainter& p, const HudInputs& in) {
  if (!in.world) return;
  const eng::World& world = *in.world;
  const std::vector<ScoreboardPlayer> players = scoreboard_players(world);
  ScoreboardInputs s;
  // Without a match, the mode falls back to the one in the switches.
  s.mode = in.match ? in.match->mode : in.switches.mode;
  if (in.player) {
    s.local = in.player->entity;
    s.local_side = in.player->team;
    // The first player's pawn is "You" to the feed; the board lists it under the profile's name, as the lobby does.
    if (in.slot == 0)
      if (const auto* names = world.try_resource<ShownNames>(); names && names->slots[0])
        s.local_name = names->slots[0];
  }
  if (const auto* f = world.try_resource<content::TeamFactions>())
    s.factions = std::array<std::string, 2>{std::string(f->allies_key), std::string(f->axis_key)};
  // Uses the same match and killcam tests that open end_screen_step.
  s.end_screen_up = match_over(in) && !in.killcam;
  s.killcam = in.killcam;
  s.campaign_or_hub = in.switches.campaign || in.switches.hub;
  s.classic_style = !in.switches.modern;
  s.players = players;
  if (in.shared) s.hud_menus = in.shared->menus;
  s.browser = world.try_resource<BrowserView>();
  s.view = hud_match_view(world, in);
  s.networked = netplay::hud_netplay_flag(world);
  // The function holds a pointer to the world's table, so it may be called only while that table
  // exists. It takes the network id stored in each player's record, which can be -1. Without a
  // table it stays unset.
  if (const auto* pings = world.try_resource<netplay::PingTable>())
    s.ping_of = [pings](std::int32_t id) { return netplay::hud_netplay_entry(*pings, id); };
  hud_scoreboard_step(p, s);
}

// Only the first slot gets the caption, and only while a replay is present.
void killcam_overlay_step(HudPainter& p, const HudInputs& in) {
  if (!in.world || in.slot != 0) return;
  const auto* kc = in.world->try_resource<killcam::Killcam>();
  if (!kc || !kc->replay) return;
  const killcam::Replay& r = *kc->replay;
  // The weapon the killer held at the kill, which the replay's history knows.
  weapons::WeaponRef held;
  // Each lookup can come back empty: no history, no sample for that time, or no such pawn in it.
  // The held weapon then keeps its default and the caption is still drawn.
  if (const auto* history = in.world->try_resource<killcam::record::History>())
    if (auto at = killcam::record::sample_or_newest(*history, r.kill.time))
      if (auto killer = killcam::record::interpolate_pawn(*at, r.kill.attacker)) held = killer->weapon;
  KillcamCaption c{r.title,         r.killer_name,
                   r.victim_name,   kill_weapon_display_name(p.content, r.kill.weapon, held.get()),
                   r.kill.headshot, r.skippable};
  std::optional<std::string> use;
  if (in.player) use = use_button_label(in.player->device, in.activate_key);
  // The view points into the local string, which therefore has to live until this call returns.
  hud_killcam_overlay(p, c, use ? std::optional<std::string_view>(*use) : std::nullopt);
}

void end_screen_step(HudPainter& p, const HudInputs& in) {
  if (in.killcam || !in.match || !match_over(in)) return;
  // Minus infinity stands for no killcam having finished after the match ended.
  float final_end = -std::numeric_limits<float>::infinity();
  if (in.world) {
    // While the final killcam is queued or pending the end screen holds back, so it doesn't show
    // before the replay.
    if (const auto* kc = in.world->try_resource<killcam::Killcam>();
        kc && (kc->final_queued || kc->pending == killcam::Pending::Final))
      return;
    const float finished = killcam::killcam_finish_time(*in.world);
    // Only a killcam that finished after the match counts. With the match ending at 300, a finish
    // at 308 is passed on, while one at 120 came from earlier play and is ignored.
    if (finished > in.match->end_time) final_end = finished;
  }
  MatchResult r{in.match->outcome, in.match->mode == match::kFreeForAll, in.match->winner, in.match->end_time};
  std::optional<LocalViewer> viewer;
  if (in.player) viewer = LocalViewer{in.player->team, in.player->name};
  hud_end_screen(p, r, viewer, final_end, in.now);
}

void streak_notices_step(HudPainter& p, const HudInputs& in) {
  // The laptop hides the notices for the first slot only; other slots keep theirs.
  if (!in.view || in.switches.campaign || (in.slot == 0 && in.switches.laptop_up)) return;
  StreakNotices n;
  // A kind of 255 means none, so the optional stays empty instead of naming a streak. The refused
  // kind below follows the same rule.
  if (in.view->earned_kind != 255) n.earned_kind = in.view->earned_kind;
  n.earned_kills = saturate(in.view->earned_kills);
  n.earned_time = in.view->earned_time;
  if (in.view->unavailable_kind != 255) n.refused_kind = in.view->unavailable_kind;
  n.refused_time = in.view->unavailable_time;
  if (in.world && in.player)
    if (const auto* k = in.world->get<killstreaks::Killstreak>(in.player->entity))
      n.keys = streak_device_keys(in.player->device, in.key_labels, k->chosen);
  hud_streak_notices(p, n, in.now);
}

void killstreak_panel_step(HudPainter& p, const HudInputs& in) {
  const HudSwitches& sw = in.switches;
  if (!in.world || !in.player || in.player->death || sw.hardcore || sw.campaign || sw.hub) return;
  const auto* k = in.world->get<killstreaks::Killstreak>(in.player->entity);
  if (!k) return;
  // The sprite-sheet style's ammunition panel reaches higher than the classic counter.
  std::optional<float> ceiling;
  // The ceiling is set only when the modern look is on and its sprites are loaded; otherwise the
  // panel gets none.
  if (sw.modern && hud_sprite_sheet_loaded()) ceiling = modern::modern_ammo_panel_top(modern::hud_sprites());
  hud_killstreak_panel(p, streak_panel_record(*k, in.key_labels), in.player->device, ceiling);
}

// There is no test for hardcore, death or killcam here, so the times are passed on in those states
// too.
void hitmarkers_step(HudPainter& p, const HudInputs& in) {
  if (!in.view || !in.player) return;
  hud_hitmarker(p, {in.view->hit_time, in.view->kill_time, in.view->hit_start_time}, in.player->weapon.ads, in.now);
}

void damage_directions_step(HudPainter& p, const HudInputs& in) {
  if (!in.view || !in.player) return;
  std::vector<DamageFrom> list;
  // The list is not trimmed by age; each entry keeps its time and is passed on together with the
  // current time.
  for (const TimedPoint& t : in.view->damage_directions) list.push_back({t.at, t.time});
  hud_damage_directions(p, list, in.player->position, in.player->yaw, in.now);
}

void grenade_indicators_step(HudPainter& p, const HudInputs& in) {
  if (!in.world || !in.player) return;
  std::vector<GrenadeNear> near;
  // Every live grenade is passed on, whatever its distance or owner, along with whether it has
  // gone off.
  for (auto [e, g, tf] : in.world->query<const combat::LiveGrenade, const eng::GlobalTransform>())
    near.push_back({g.kind, g.went_off, tf.translation()});
  hud_grenade_indicators(p, near, in.player->position, in.player->yaw, in.switches.hardcore);
}

void explosive_markers_step(HudPainter& p, const HudInputs& in) {
  if (!in.world || !in.player) return;
  // Any team other than 1 is treated as Allies.
  const auto found = hud_explosives_near(*in.world, in.player->position, in.player->entity,
                                         in.player->team == 1 ? match::Team::Axis : match::Team::Allies);
  const auto marked = nearest_explosives(found);
  hud_explosive_markers(p, std::span<const NearExplosive>(marked), projector(p, in));
}

void objective_waypoints_step(HudPainter& p, const HudInputs& in) {
  // The eye position comes from the inputs but the direction comes from the slot's camera in the
  // world, so both must exist before a waypoint is drawn.
  if (!in.world || !in.player || !in.camera) return;
  const auto* o = in.world->try_resource<match::Objectives>();
  const auto forward = camera_forward(in);
  if (!o || !forward) return;
  hud_waypoint_icon(p, *o, in.player->team, p.map.width, p.map.height, in.camera->position, *forward,
                    projector(p, in));
}

// The caller supplies the use label. Because alive also turns false when the match ends, the text
// is then built as for a player who can't act.
void objective_texts_step(HudPainter& p, const HudInputs& in, std::string_view use_label) {
  if (!in.world || !in.player) return;
  const auto* o = in.world->try_resource<match::Objectives>();
  if (!o) return;
  hud_objective_text(p, *o, in.player->entity, in.player->team, in.player->position, alive(in), use_label,
                     in.switches.hardcore, in.now);
}

}  // namespace ui::hud
