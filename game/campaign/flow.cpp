/*
 * Carries a campaign mission from its start to the next mission or back to the menus, with the
 * Campaign resource as the state its systems share. The start system sets the spawn points and the
 * player's guns; while the mission is Playing, reached waypoints can complete it and the player's
 * death fails it. Once it has ended, the end system either stores a NextMission and asks for the
 * Frontend state, or waits for a confirming press and ends the match. The exit system then swaps
 * in the next mission's campaign or removes the old one, and after a swap the advance system asks
 * for Loading.
 */
#include "game/campaign/flow.hpp"
#include "game/pads/device/devices.hpp"
#include "game/campaign/menu_return.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/split.hpp"
#include "drelk/entity/entity.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bots/record.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/campaign/script.hpp"
#include "game/campaign/shock.hpp"
#include "game/campaign/tunables.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/campaign_lookups.hpp"
#include "game/content/content.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/match.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/ui_focus.hpp"
#include "game/tune/store.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/vision/script_vision.hpp"
#include "game/world/load_data.hpp"
#include "game/world/records.hpp"
#include "lsc/level/level.hpp"
#include "lsc/level_zone/level_run.hpp"

namespace campaign {
namespace {

constexpr float kInch = 0.0254f;
constexpr float kDegToRad = 0.017453292f;

float now_secs(const eng::World& world) { return world.resource<eng::Time>().elapsed_secs(); }

std::string entity_text(std::optional<eng::Entity> e) {
  return e ? fmt::format("Some({})", *e) : std::string("None");
}

// Only zone 0 is searched, and its first entity asset is used. Without content the list is empty,
// and the mission still gets its points at the start pose.
std::vector<std::vector<std::pair<std::string, std::string>>> map_entities(const eng::World& world) {
  const auto* content = world.try_resource<content::Content>();
  if (!content || content->zone_count() == 0) return {};
  for (const auto& a : content->zone(0).assets)
    if (const auto* ents = std::get_if<drelk::MapEntsAsset>(&a.value))
      return level_run::entity_pairs_of(ents->entity_string);
  return {};
}

// The level's mark (the campaign's readers and the map load) and the bots'
// recording hold follow whether a campaign level runs.
void mark_level_running(eng::World& world, bool on) {
  set_campaign_active(world, on);
  world.init_resource<bots::record::RecordingHeld>().campaign = on;
}

}  // namespace

// Level z is up and becomes engine y, while level y becomes engine -z. The pose 100, 200, 10 with
// yaw 90 gives 2.54, 0.254, -5.08 and yaw 0. objectives_step undoes the same mapping, so the two
// must change together.
content::SpawnPoint spawn_point_at(const std::array<float, 3>& p, float yaw_degrees, content::SpawnKind kind) {
  content::SpawnPoint s;
  s.position = {p[0] * kInch, p[2] * kInch, -p[1] * kInch};
  s.yaw = (yaw_degrees - 90.0f) * kDegToRad;
  s.kind = kind;
  return s;
}

std::array<float, 4> mission_start_pose(const Mission& mission, const CampaignStartOverride* override_pose,
                                        std::optional<std::pair<std::array<float, 3>, float>> map_start) {
  if (override_pose) return override_pose->pose;
  if (mission.has_start()) return mission.start;
  if (map_start) return {map_start->first[0], map_start->first[1], map_start->first[2], map_start->second};
  return {0, 0, 0, 0};
}

std::vector<content::SpawnPoint> mission_spawn_points(
    const std::array<float, 4>& pose, const std::vector<std::vector<std::pair<std::string, std::string>>>& entities) {
  std::vector<content::SpawnPoint> out;
  // One point for each kind from 0 to 12, all in the same place, so a spawn that asks for any of
  // these kinds finds the start pose.
  for (std::uint8_t k = 0; k <= 12; ++k)
    out.push_back(spawn_point_at({pose[0], pose[1], pose[2]}, pose[3], static_cast<content::SpawnKind>(k)));
  for (const auto& pairs : entities) {
    drelk::MapEntity e;
    for (const auto& [key, value] : pairs) e.add(key, value);
    // Lower case lets "Actor_Axis_Rifle" match the prefix; a plain "actor" has no underscore and
    // is left out.
    const std::string classname = base::to_ascii_lower(drelk::ent_classname(e));
    if (classname.size() <= 5 || !classname.starts_with("actor_")) continue;
    // The map's own reading of an origin: words between any white space.
    const auto origin = drelk::ent_origin(e);
    // An actor without a readable origin gets no point, rather than one at the level's zero.
    if (!origin) continue;
    const std::array<float, 3> p = *origin;
    content::SpawnPoint s = spawn_point_at(p, 90.0f, static_cast<content::SpawnKind>(10));
    // Actor points face engine yaw 0; the entity's own angles are not read.
    s.yaw = 0;
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> objectives_step(Campaign& c, const glm::vec3& player, float reach, float now) {
  std::vector<std::string> lines;
  // Missions whose actors are run by the level scripts do not advance by waypoints. A mission
  // without objectives also stops here, so it is not completed on its first frame.
  if (c.state != MissionState::Playing || c.level_actors || c.objective >= c.mission.objectives.size()) return lines;
  // Back from engine metres to level inches, the unit of the waypoints, the reach and the height
  // limit.
  const float x = player.x / kInch, y = player.z / -kInch, z = player.y / kInch;
  const auto& points = c.mission.objectives[c.objective].waypoints;
  std::optional<std::size_t> reached;
  // The scan does not stop at the first hit, so the furthest waypoint in reach wins and those
  // before it count as passed. With waypoints every 1000 inches and a reach of 220, a player at
  // 2219 is 219 from index 2, and the next waypoint becomes 3. An objective needs at least one
  // waypoint to be finished.
  for (std::size_t i = c.waypoint; i < points.size(); ++i) {
    const float dx = points[i][0] - x, dy = points[i][1] - y, dz = points[i][2] - z;
    // Reach is measured on the ground plane and height apart from it, so a waypoint on another
    // floor straight above or below does not count. Both limits are strict: exactly 220 away, or
    // exactly 160 below, is out.
    if (std::sqrt(dx * dx + dy * dy) < reach && std::fabs(dz) < 160.0f) reached = i;
  }
  if (!reached) return lines;
  c.waypoint = *reached + 1;
  if (c.waypoint == points.size()) {
    lines.push_back(fmt::format("campaign: objective {} done", c.objective + 1));
    ++c.objective;
    // The index belongs to one objective's list and has to start over before the next objective is
    // scanned.
    c.waypoint = 0;
  }
  if (c.objective == c.mission.objectives.size()) {
    c.state = MissionState::Complete;
    // campaign_mission_end measures its waiting time from here.
    c.end_time = now;
    lines.push_back("campaign: mission complete");
  }
  return lines;
}

const Mission* next_mission(const Campaign& c, const std::vector<Mission>& table) {
  // Any ended mission passes this test, so a failed one with a next level hands over just as a
  // completed one does.
  if (c.state == MissionState::Playing || !c.next_level) return nullptr;
  return mission_lookup(table, *c.next_level);
}

void campaign_active_mark(eng::World& world) { mark_level_running(world, world.has_resource<Campaign>()); }

void campaign_mission_start(eng::World& world) {
  const auto* c = world.try_resource<Campaign>();
  if (!c) {
    mark_level_running(world, false);
    return;
  }
  // Only the mark changes when there is no campaign; with one, everything below replaces what the
  // map load left for spawning.
  mark_level_running(world, true);
  const Mission& m = c->mission;
  const auto pose = mission_start_pose(m, world.try_resource<CampaignStartOverride>(),
                                       content::find_player_start(world.try_resource<content::Content>()));
  auto points = mission_spawn_points(pose, map_entities(world));
  // An existing MapInfo keeps its other fields; only its spawn points are replaced.
  if (auto* info = world.try_resource_mut<world::MapInfo>()) info->spawn_points = std::move(points);
  else world.insert_resource(world::MapInfo{std::move(points)});
  // The gun is hidden only if scripts run the level and the mission brings no guns. Without
  // scripts nothing would hand the player a weapon later, so it stays in view.
  set_campaign_flag(world, &CampaignFlags::gun_hidden, m.level_actors && m.start_weapons.empty());
  // The mission's own guns are the player's class from his spawn on; a
  // mission without them leaves his guns to the level scripts.
  if (!m.start_weapons.empty())
    if (auto* pending = world.try_resource_mut<loadout::PendingClasses>())
      pending->slots[0] = script::mission_pawn_class(m);
  eng::log::info("campaign: {} ({})", m.title, m.level);
}

void campaign_player_death(eng::World& world) {
  std::optional<eng::Entity> player;
  for (auto [e, lp] : world.query<const movement::LocalPlayer>()) player = e;
  auto& c = world.resource_mut<Campaign>();
  for (const combat::Killed& k : world.read<combat::Killed>()) {
    // The victim is tested first, so a player who kills himself is logged as dead and not counted
    // as a kill. In the second branch the check that a player exists matters too: a kill without
    // an attacker would otherwise equal a missing player, both being empty.
    if (player && k.victim == *player) {
      eng::log::info("campaign: the player was killed by {} ({})", entity_text(k.attacker), k.weapon);
    } else if (player && k.attacker == player) {
      // The level's actors are counted by the level's runner when they die
      // in the level, however they fell; the other pawns here.
      const auto* pawn = world.get<combat::Pawn>(k.victim);
      if (pawn && pawn->team == combat::Team::Axis && !world.has<script::ScriptEnt>(k.victim)) ++c.kills;
    }
  }
  // The newly dead are listed first and written to afterwards, once the query has been walked to
  // its end.
  std::vector<eng::Entity> died;
  for (auto [e, dead] : world.query<const movement::Dead>(eng::Added<movement::Dead>{})) died.push_back(e);
  for (eng::Entity e : died) {
    // An infinite time is never reached, so nobody who dies in a campaign respawns, neither the
    // player nor the others.
    world.get_mut<movement::Dead>(e)->respawn_at = std::numeric_limits<float>::infinity();
    // A player who dies after the mission was completed leaves its result and end time as they
    // are.
    if (player && e == *player && c.state == MissionState::Playing) {
      c.state = MissionState::Failed;
      c.end_time = now_secs(world);
      eng::log::info("campaign: mission failed");
    }
  }
}

void campaign_objectives_update(eng::World& world) {
  const float now = now_secs(world);
  auto& c = world.resource_mut<Campaign>();
  // The clock starts on the first update rather than when the campaign was inserted, so loading is
  // not counted. It starts even if no player has spawned yet.
  if (!c.started) {
    c.started = true;
    c.start_time = now;
  }
  std::optional<glm::vec3> at;
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer>{})) at = tf.translation;
  if (!at) return;
  for (const std::string& line : objectives_step(c, *at, tune::get(tunable::kCampaignWaypointReach), now))
    eng::log::info("{}", line);
}

void campaign_mission_end(eng::World& world) {
  // The latch belongs to this system and outlives a mission, so it is cleared while one is being
  // played. Once set, it keeps a hand-over or a return to the menus from being asked for again on
  // later frames.
  bool& latch = world.local<bool>();
  auto& c = world.resource_mut<Campaign>();
  if (c.state == MissionState::Playing) {
    latch = false;
    return;
  }
  if (!latch) {
    if (const Mission* next = next_mission(c, campaign_missions())) {
      latch = true;
      eng::log::info("campaign: on to {}", next->level);
      // The mission is copied into its own resource because the exit system, which runs the swap,
      // decides by its presence between going on and cleaning up.
      world.insert_resource(NextMission{*next});
      world.insert_resource(state::SelectedMap{state::set_current_map(next->level)});
      world.resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
      return;
    }
  }
  bool confirmed = false;
  // Only presses made this frame count, so a key still held from the fight does not confirm.
  if (const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>())
    confirmed = keys->just_pressed(eng::KeyCode::Enter) || keys->just_pressed(eng::KeyCode::Space) ||
                keys->just_pressed(eng::KeyCode::Escape);
  for (const auto& [e, pad] : pads::device::usable_pads(world))
    confirmed = confirmed || pad->buttons.just_pressed(eng::GamepadButton::South) ||
                pad->buttons.just_pressed(eng::GamepadButton::Start);
  if (!confirmed) return;
  // An early press is dropped, not remembered: with the end at second 100, a press at 102.4 does
  // nothing and one at 102.5 goes through.
  if (now_secs(world) - world.resource<Campaign>().end_time < 2.5f) return;
  if (latch) return;
  latch = true;
  // With no menus to return to, the latch is opened again and a later press can retry.
  if (!state::ui_focus_of(world).ui_present) {
    latch = false;
    return;
  }
  eng::log::info("campaign: back to the menus");
  // The menus open on the campaign's menu, not on the private match's lobby.
  world.insert_resource(ReturnToCampaignMenu{});
  world.insert_resource(match::MatchOver{});
}

void campaign_mission_exit(eng::World& world) {
  mark_level_running(world, false);
  if (campaign_flags(world) != CampaignFlags{}) world.insert_resource(CampaignFlags{});
  vision::script_vision_clear(world);
  screen_shock_reset(world, world.resource<eng::Time>().elapsed_secs());
  if (const auto* next = world.try_resource<NextMission>()) {
    // The new campaign is built before NextMission is removed, since the pointer refers into that
    // resource. Inserting it replaces the ended campaign, and Advancing then marks that the trip
    // goes on to Loading.
    world.insert_resource(campaign_script_runner_new(next->mission));
    world.remove_resource<NextMission>();
    world.insert_resource(Advancing{});
  } else {
    world.remove_resource<Campaign>();
  }
}

void campaign_advance_to_loading(eng::World& world) {
  // Removed first, so one hand-over asks for Loading once.
  world.remove_resource<Advancing>();
  world.send(state::CloseMenus{});
  world.resource_mut<eng::NextState<GameState>>().set(GameState::Loading);
}

glm::vec3 objective_glow_colour(float seconds) {
  // The sine is brought from -1..1 to 0..1 and then to 0.35..1. At 0.3125 s a quarter of a cycle
  // has passed, so p is 1; at 0.9375 s it is 0.35. Green and blue are fixed shares of p, so the
  // hue stays the same while the brightness moves.
  const float p = (std::sin(seconds * 2.0f * 3.14159265f * 0.8f) * 0.5f + 0.5f) * 0.65f + 0.35f;
  return {p, 0.75f * p, 0.15f * p};
}

// The materials of the level's objective items pulse; a material dropped
// since it was listed is skipped.
void objective_material_pulse(eng::World& world) {
  const auto* content = world.try_resource<content::Content>();
  if (!content || content->objective_materials.empty()) return;
  const std::vector<eng::AssetId> ids = content->objective_materials;
  // One colour is worked out for the whole list, so all the items pulse in step.
  const glm::vec3 colour = objective_glow_colour(now_secs(world));
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  if (!materials) return;
  for (const eng::AssetId id : ids)
    if (auto* m = materials->get_mut(id)) m->emissive = colour;
}

void campaign_exit_cleanup(eng::World& world) {
  script::campaign_script_reset(world);
  vision::script_vision_clear(world);
}

void view_model_hide_update(eng::World& world) {
  const CampaignFlags flags = campaign_flags(world);
  // A hidden gun counts only while a campaign level runs, but a linked player hides it on the flag
  // alone.
  const bool hidden = (campaign_active(world) && flags.gun_hidden) || flags.player_linked;
  const eng::Visibility want = hidden ? eng::Visibility::Hidden : eng::Visibility::Inherited;
  std::vector<eng::Entity> change;
  // Only roots whose visibility differs are written, so an unchanged frame touches no component.
  for (auto [e, vis] : world.query<const eng::Visibility>(eng::With<viewmodel::ViewModelRoot>{}))
    if (vis != want) change.push_back(e);
  for (eng::Entity e : change) *world.get_mut<eng::Visibility>(e) = want;
}

}  // namespace campaign
