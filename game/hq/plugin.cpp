#include "game/thirdperson/records/body.hpp"
#include "game/bots/record.hpp"
#include "engine/core/plugin_needs.hpp"
#include "game/bots/report_set.hpp"
#include "game/supply/record.hpp"
#include "game/state/match_random.hpp"
#include "game/hq/hub.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "game/audio/audio.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/bots/chat.hpp"
#include "game/bots/order_set.hpp"
#include "game/campaign/god_set.hpp"
#include "game/campaign/hud.hpp"
#include "game/campaign/mission_set.hpp"
#include "game/campaign/order_set.hpp"
#include "game/flycam/flycam_set.hpp"
#include "game/character_look/character_look.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_loaders.hpp"
#include "game/hq/ambient/ambient.hpp"
#include "game/hq/ambient/figures.hpp"
#include "game/hq/ambient/life.hpp"
#include "game/hq/ambient/people.hpp"
#include "game/hq/ambient/traffic.hpp"
#include "game/hq/ambient/vehicles.hpp"
#include "game/hq/base/base.hpp"
#include "game/hq/base/travel.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/hq/order_set.hpp"
#include "game/hq/reveal/reveal.hpp"
#include "game/hq/stations.hpp"
#include "game/gunmodel/world_camos.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/order_set.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/asset_records.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/units.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/mover.hpp"
#include "game/pickups/pickup_set.hpp"
#include "game/player/camera.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/props/order_set.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/settings_engine/settings_engine.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"
#include "game/state/ui_focus.hpp"
#include "game/terrain/order_set.hpp"
#include "game/thirdperson/records/view.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/dress_set.hpp"
#include "game/wardrobe/order_set.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/brush_parts.hpp"
#include "game/world/build_world.hpp"
#include "game/world/load_data.hpp"
#include "game/world/order_set.hpp"
#include "game/world/records.hpp"
#include "game/world/world.hpp"
#include "game/content/zone_routines.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "nimbra/clouds/cloud_set.hpp"
#include "nimbra/modern_water/water_set.hpp"

// The hub plays on the training level, whose layout key is the hub's own.
static_assert(std::string_view(hq::kHubMap) == std::string_view(content::kTrainingLevelZone));

namespace hq {
namespace {

bool hub_running(const eng::World& world) { return hub_active(world); }

void start_from_switch(eng::App& app) {
  const auto value = ::base::env_text("TARNWICK_HQ");
  if (!value) return;
  app.insert_resource(state::SelectedMap{state::set_current_map(kHubMap)});
  app.insert_resource(hub_match_config());
  app.insert_resource(Headquarters{});
  if (auto spawn = parse_hub_spawn(*value)) app.insert_resource(*spawn);
}

// ---- lifecycle ----

void set_hub_active(eng::World& world, bool on) {
  world.init_resource<HubActive>().on = on;
  world.init_resource<bots::record::RecordingHeld>().on = on;
}

void hub_enter_flag(eng::World& world) {
  const bool hub = world.has_resource<Headquarters>();
  set_hub_active(world, hub);
  // The map load keeps the hub's doors and targets apart while the hub runs.
  world.init_resource<world::HubLevelRunning>().on = hub;
}

void hub_spawn_points(eng::World& world) {
  const bool hub = world.has_resource<Headquarters>();
  set_hub_active(world, hub);
  if (!hub) return;
  const HubSpawn* given = world.try_resource<HubSpawn>();
  const auto [at, yaw] = hub_spawn_point(given ? std::optional<HubSpawn>(*given) : std::nullopt);
  if (world.has_resource<world::MapInfo>()) {
    auto& info = world.resource_mut<world::MapInfo>();
    info.spawn_points.clear();
    for (std::uint8_t k = 0; k <= static_cast<std::uint8_t>(content::SpawnKind::SabAxisStart); ++k)
      info.spawn_points.push_back({at, yaw, static_cast<content::SpawnKind>(k)});
  }
  eng::log::info("headquarters: in {}", kHubMap);
}

void hub_exit(eng::World& world) {
  world.init_resource<HubStationAt>().station = -1;
  world.init_resource<settings_engine::ExposureOffset>().stops = 0.0f;
  const bool was_active = hub_active(world);
  set_hub_active(world, false);
  if (was_active && world.has_resource<wardrobe::camera::ThirdPersonView>()) {
    auto& view = world.resource_mut<wardrobe::camera::ThirdPersonView>();
    view.flags[0] = false;
  }
  if (world.has_resource<Headquarters>()) world.commands().remove_resource<Headquarters>();
}

void hub_view_switch(eng::World& world) {
  if (!world.has_resource<wardrobe::camera::ThirdPersonView>()) return;
  const bool third = !hub_armed(world);
  if (world.resource<wardrobe::camera::ThirdPersonView>().flags[0] != third)
    world.resource_mut<wardrobe::camera::ThirdPersonView>().flags[0] = third;
}

// Directional lights added in the hub shine at TARNWICK_HQSUN (default 0.7) of their strength, once each.
void hub_dim_sun(eng::World& world) {
  float factor = 0.7f;
  if (const auto text = ::base::env_text("TARNWICK_HQSUN")) {
    const std::string_view t = ::base::trim_ascii(*text);
    float v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (!t.empty() && ec == std::errc() && p == t.data() + t.size()) factor = v;
  }
  for (auto [e, light] : world.query<eng::Mut<eng::DirectionalLight>>(eng::Added<eng::DirectionalLight>{}))
    light.illuminance *= factor;
}

// Every local player's pawn (each split-screen slot's).
void hub_loadout_refresh(eng::World& world) {
  for (auto [e, cls] : world.query<const loadout::PawnClass>(
           eng::With<splitscreen::LocalSlot>{}, eng::Or<eng::Changed<loadout::PawnClass>, eng::Added<loadout::PawnClass>>{}))
    world.commands().entity(e).remove<loadout::Loadout>();
  if (!hub_armed(world)) return;
  for (auto [e, ws] : world.query<eng::Mut<weapons::WeaponState>>(eng::With<splitscreen::LocalSlot>{}))
    if (ws.stats && ws.reserve < ws.stats->max_ammo) ws.reserve = ws.stats->max_ammo;
}

// ---- stations ----

}  // namespace

// The pad's use button as the last frame of the first local player left it.
struct PadUseWas {
  bool held = false;
};

void hub_use_input(eng::World& world) {
  const bool armed = hub_armed(world);
  std::optional<bool> held;
  bool& pad_was = world.local<PadUseWas>().held;
  for (auto [e, slot, input] : world.query<const splitscreen::LocalSlot, const splitscreen::PlayerInput>())
    if (slot.slot == 0 && input.active) {
      // A pad's use is its west face button, as for pickups and objectives.
      const bool pad_use = input.device != splitscreen::kKeyboardMouse && input.pad_west_held;
      // F and G as the hub's input filter kept them for the hub.
      if (input.hub_use_pressed || (pad_use && !pad_was)) world.init_resource<HubUsePress>().pressed = true;
      // The supply drop's call-in is held on use, or on G, which the prompt
      // names and a pad's right bumper presses.
      held = (input.hub_use_held || input.hub_hold_held || pad_use) && !armed;
      pad_was = pad_use;
    }
  if (held) world.init_resource<HubUseHeld>().on = *held;
}

void hub_stations(eng::World& world) {
  // The supply crate holds the player's attention (and the use press) while it is near or open.
  const std::uint32_t phase = reveal_shown(world).phase;
  if (phase == 3 || phase == 4 || reveal_near(world)) {
    world.init_resource<HubStationAt>().station = -1;
    return;
  }
  const bool pressed = std::exchange(world.init_resource<HubUsePress>().pressed, false);
  std::optional<glm::vec3> pos;
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer>{})) {
    pos = tf.translation;
    break;
  }
  if (!pos) return;
  const glm::vec2 at(pos->x / models::kInchesToMetres, -pos->z / models::kInchesToMetres);
  const auto station = station_in_reach(at);
  world.init_resource<HubStationAt>().station = station.value_or(-1);
  const state::UiFocus focus = state::ui_focus_of(world);
  const bool menus_closed = !focus.menu_open;
  if (!station) {
    // A use press away from every station goes to the travel pad the player stands on.
    if (pressed && menus_closed && world.init_resource<base::TravelPadAt>().current != -1)
      world.init_resource<TravelRequest>().raised = true;
    return;
  }
  if (!pressed || !focus.ui_present || !menus_closed) return;
  world.send(StationUsed{hub_stations_table()[*station].script});
}

namespace {

// ---- the training base ----

void base_build(eng::World& world) {
  if (!world.has_resource<Headquarters>()) return;
  const auto* content = world.try_resource<content::Content>();
  std::vector<drelk::MapEntity> entities;
  std::vector<base::Box> boxes;
  if (content && content->zones && !content->zones->empty()) {
    const drelk::Zone& zone = content->zones->front();
    entities = world::map_entities(zone);
    if (const auto* clip = world::first_asset<drelk::ClipMapAsset>(zone))
      for (const auto& m : clip->submodels)
        boxes.push_back({{m.mins[0], m.mins[1], m.mins[2]}, {m.maxs[0], m.maxs[1], m.maxs[2]}});
  }
  world.insert_resource(base::base_from_entities(entities, boxes, ::base::env_present("TARNWICK_HQTARGETS")));
}

void base_remove(eng::World& world) {
  world.init_resource<HubArmed>().on = false;
  world.init_resource<TrainingFire>().on = false;
  world.init_resource<thirdperson::RelaxedHub>().level.reset();
  world.init_resource<base::HubHudShare>() = {};
  world.init_resource<base::TravelPadAt>().current = -1;
  if (world.has_resource<base::Base>()) world.remove_resource<base::Base>();
}

void base_frame(eng::World& world) {
  if (!world.has_resource<base::Base>()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  std::optional<glm::vec3> pos;
  if (auto e = single_local_player(world))
    if (const auto* tf = world.get<eng::Transform>(*e)) pos = base::engine_to_game(tf->translation);
  const bool armed = pos && base::in_live_fire_zone(*pos);
  world.init_resource<HubArmed>().on = armed;
  // Outside the armed areas the hub's bodies go relaxed.
  auto& relaxed = world.init_resource<thirdperson::RelaxedHub>();
  if (armed) relaxed.level.reset();
  else if (!relaxed.level) relaxed.level = std::string(kHubMap);
  auto& b = world.resource_mut<base::Base>();
  b.now = now;
  b.player_pos = pos;
}

void base_shot_flag(eng::World& world) {
  const auto local = single_local_player(world);
  bool fired = false;
  for (const auto& shot : world.read<weapons::ShotFired>())
    if (local && shot.shooter == *local) fired = true;
  if (world.has_resource<base::Base>()) world.resource_mut<base::Base>().fired = fired;
}

void base_hits(eng::World& world) {
  const auto local = single_local_player(world);
  std::vector<std::pair<glm::vec3, glm::vec3>> paths;
  for (const auto& path : world.read<weapons::BulletPath>())
    if (local && path.shooter == *local) paths.emplace_back(path.from, path.to);
  if (!world.has_resource<base::Base>()) return;
  auto& b = world.resource_mut<base::Base>();
  if (!local) {
    b.hits.clear();
    return;
  }
  base::register_hits(b, paths);
}

void range_stall(eng::World& world) {
  if (world.has_resource<base::Base>()) base::range_step(world.resource_mut<base::Base>());
}

void house_run(eng::World& world) {
  if (!world.has_resource<base::Base>()) return;
  auto& b = world.resource_mut<base::Base>();
  if (base::house_step(b, hub_armed(world))) world.send(BestTimesChanged{0});
}

void position_pops(eng::World& world) {
  if (world.has_resource<base::Base>()) base::position_pops_step(world.resource_mut<base::Base>(), hub_armed(world));
}

void course_timer(eng::World& world) {
  if (!world.has_resource<base::Base>()) return;
  if (base::course_step(world.resource_mut<base::Base>())) world.send(BestTimesChanged{1});
}

void targets_animate(eng::World& world) {
  if (!world.has_resource<base::Base>()) return;
  const float dt = world.resource<eng::Time>().delta_secs();
  base::targets_animate_step(world.resource_mut<base::Base>(), dt);
}

void base_apply_poses(eng::World& world) {
  if (!world.has_resource<base::Base>()) return;
  const auto& b = world.resource<base::Base>();
  std::unordered_map<std::uint64_t, base::Pose> poses;
  for (const auto& t : b.targets) poses[t.model] = base::target_pose(t);
  world::pose_brush_parts(world, [&](std::uint64_t model) -> std::optional<world::BrushPartPose> {
    if (auto o = b.overrides.find(model); o != b.overrides.end()) {
      // An override without a rest pose takes the part away: hidden, and not in the way.
      if (!o->second.rest) return world::BrushPartPose{std::nullopt, eng::Visibility::Hidden, false};
      return world::BrushPartPose{std::pair{o->second.rest->first, o->second.rest->second}, std::nullopt, std::nullopt};
    }
    if (auto p = poses.find(model); p != poses.end())
      return world::BrushPartPose{std::pair{p->second.translation, p->second.rotation}, std::nullopt, std::nullopt};
    return std::nullopt;
  });
}

void base_sounds(eng::World& world) {
  if (!world.has_resource<base::Base>()) return;
  if (world.resource<base::Base>().sounds.empty()) return;
  std::vector<base::SoundAt> sounds = std::move(world.resource_mut<base::Base>().sounds);
  world.resource_mut<base::Base>().sounds.clear();
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const auto& s : sounds) sfx.play(s.alias, s.at);
}

void travel_pads(eng::World& world) {
  if (!world.has_resource<base::Base>()) return;
  // The first local player's wheel picks the destination.
  int step = 0;
  for (auto [e, slot, input] : world.query<const splitscreen::LocalSlot, const splitscreen::PlayerInput>())
    if (slot.slot == 0) step = input.hub_step;
  bool& request = world.init_resource<TravelRequest>().raised;
  const auto dest = base::travel_step(world.resource<base::Base>().player_pos, request,
                                      world.init_resource<base::TravelPadAt>(), step);
  if (!dest) return;
  const auto player = single_local_player(world);
  if (!player) return;
  glm::vec3 at = base::travel_start(*dest);
  std::optional<float> hit;
  if (auto h = world.resource<eng::physics::SpatialQuery>().cast_ray(
          {at, {0, -1, 0}, 10.16f}, eng::physics::QueryFilter::layers(collision::kMaskWorldPlayerClip)))
    hit = h->distance;
  at.y = base::travel_height(hit);
  const base::TravelPad& pad = base::travel_pads()[*dest];
  if (auto* tf = world.get_mut<eng::Transform>(*player)) tf->translation = at;
  if (auto* mover = world.get_mut<movement::Mover>(*player)) mover->velocity = glm::vec3(0);
  if (auto* view = world.get_mut<movement::ViewAngles>(*player)) {
    view->yaw = (pad.yaw - 90.0f) * models::kDegToRad;
    view->pitch = 0;
  }
  eng::log::info("headquarters: travelled to the {}", pad.name);
}

void base_hud_share(eng::World& world) {
  if (!world.has_resource<base::Base>()) return;
  world.init_resource<base::HubHudShare>() = base::hud_share_step(world.resource_mut<base::Base>());
}

}  // namespace

void hub_input_context(eng::World& world) {
  const bool armed = hub_armed(world), active = hub_active(world), fire = training_fire(world);
  splitscreen::update_input_context(world, [armed, active, fire](splitscreen::InputContext& context) {
    context.hub.hub = active;
    context.hub.training_area = armed;
    context.hub.training_fire = active && fire;
  });
}

// Brighter under a roof, darker under open sky: a ray straight up from the first view's camera.
void hub_exposure(eng::World& world) {
  std::optional<glm::vec3> eye;
  for (auto [e, slot, gt] : world.query<const splitscreen::SlotCamera, const eng::GlobalTransform>())
    if (slot.slot == 0) {
      eye = gt.translation();
      break;
    }
  if (!eye) return;
  const float target = world.resource<eng::physics::SpatialQuery>().cast_ray({*eye, {0, 1, 0}, 30.48f}) ? 0.0f : -0.75f;
  const float dt = world.resource<eng::Time>().delta_secs();
  float& offset = world.init_resource<settings_engine::ExposureOffset>().stops;
  offset = exposure_step(offset, target, dt);
}

// Every local player's pawn: each split-screen slot's.
void hub_health_guard(eng::World& world) {
  for (auto [e, health] : world.query<eng::Mut<combat::Health>>(eng::With<splitscreen::LocalSlot>{})) health.hp = 1'000'000.0f;
}

void hub_health_restore(eng::World& world) {
  const auto* config = world.try_resource<state::MatchConfig>();
  const float hp = config && config->hardcore ? 30.0f : 100.0f;
  for (auto [e, health] : world.query<eng::Mut<combat::Health>>(eng::With<splitscreen::LocalSlot>{})) health.hp = hp;
}

std::optional<eng::Entity> single_local_player(eng::World& world) {
  std::optional<eng::Entity> found;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{})) {
    if (found) return std::nullopt;
    found = e;
  }
  return found;
}

state::MatchConfig hub_match_config() {
  state::MatchConfig config;
  config.time_limit = std::numeric_limits<float>::infinity();
  config.score_limit = state::kNoScoreLimit;
  config.bot_skill = 0.5f;
  config.hardcore = false;
  config.mode = 0;
  return config;
}

std::optional<HubSpawn> parse_hub_spawn(std::string_view text) {
  std::vector<float> numbers;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view piece = ::base::trim_ascii(text.substr(0, comma));
    float v = 0;
    auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    if (!piece.empty() && ec == std::errc() && p == piece.data() + piece.size()) numbers.push_back(v);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (numbers.size() != 4) return std::nullopt;
  return HubSpawn{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::pair<glm::vec3, float> hub_spawn_point(const std::optional<HubSpawn>& spawn) {
  const HubSpawn s = spawn.value_or(HubSpawn{-40, -1040, 16, 144});
  return {models::game_pos_to_engine(s.x, s.y, s.z), (s.yaw - 90.0f) * models::kDegToRad};
}

float exposure_step(float current, float target, float dt) { return current + (1 - std::exp(-4 * dt)) * (target - current); }

// Leaving the hub drops the scenes still being read (their reads are joined).
static void life_leave(eng::World& world) {
  if (world.has_resource<ambient::Loading>()) world.remove_resource<ambient::Loading>();
}

namespace {

// The hub's messages and resources.
void add_hub_resources(eng::App& app) {
  app.add_message<StationUsed>();
  app.add_message<BestTimesChanged>();
  start_from_switch(app);
  // In the hub the colour grading's exposure follows open sky or cover
  // (settings_engine::ExposureOffset, eased by hub_exposure).
  app.init_resource<settings_engine::ExposureOffset>();
  // The guns the hub's soldiers hold share the world guns' camo caches.
  app.init_resource<gunmodel::WorldCamos>();
  app.init_resource<HubActive>();
  app.init_resource<HubStationAt>();
  app.init_resource<HubUsePress>();
  app.init_resource<reveal::RevealShown>();
  app.init_resource<base::TravelPadAt>();
  app.init_resource<base::HubHudShare>();
  app.init_resource<HubArmed>();
  app.init_resource<TrainingFire>();
  app.init_resource<thirdperson::RelaxedHub>();
  app.init_resource<RevealNear>();
  app.init_resource<HubUseHeld>();
  app.init_resource<TravelRequest>();
}

// The hub's input context and the firing input of its runs.
void add_hub_input_systems(eng::App& app) {
  // The hub's input context overrides the mission's and the free camera's.
  app.add_systems(eng::Update, hub_input_context)
      .in_set(state::Step::Menus)
      .after(campaign::MissionSet::InputContext)
      .after(flycam::FlycamSet::InputContext)
      .reads<HubActive>()
      .reads<HubArmed>()
      .reads<TrainingFire>()
      .writes<splitscreen::InputContext>()
      .in_set(hq::HqOrder::HubInputContext);
}

// Entering the hub: its flag, spawn points, the base and its figures.
void add_hub_enter_systems(eng::App& app) {
  // The hub's flag, spawn points and hold on the bots' recording follow the
  // mission's steps that set them too.
  app.add_systems(eng::OnEnter(GameState::InGame), hub_enter_flag)
      .in_set(MatchStartSet::Content)
      .after(campaign::MissionSet::Mark)
      .before(world::WorldOrder::LoadWorld)
      .writes<HubActive>()
      .writes<bots::record::RecordingHeld, world::HubLevelRunning>();
  app.add_systems(eng::OnEnter(GameState::InGame), hub_spawn_points)
      .in_set(MatchStartSet::Content)
      .after(campaign::MissionSet::Start)
      .after(world::WorldOrder::LoadWorld)
      .after(hub_enter_flag)
      .reads<HubSpawn>()
      .writes<HubActive>()
      .writes<bots::record::RecordingHeld, world::MapInfo>();
  // The base is built from the content once the wardrobe's characters are in it, as it was.
  app.add_systems(eng::OnEnter(GameState::InGame), base_build)
      .in_set(MatchStartSet::Content)
      .after(wardrobe::WardrobeSet::Finish)
      .after(world::WorldOrder::LoadWorld)
      .reads<content::Content>()
      .writes<base::Base>();
  models::writes_model_building(
      // The hub's life is spawned after the match's set-up, the mission's HUD
      // and the modes' objectives, and before the map's props, the body camera's overlay and the
      // terrain's index, as it was.
      app.add_systems(eng::OnEnter(GameState::InGame),
                      {ambient::spawn_hub_figures, ambient::spawn_hub_ambient, ambient::start_hub_life})
          .chain()
          .in_set(MatchStartSet::Spawn)
          .after(match::MatchOrder::MatchSetup)
          .after(campaign::hud::HudOrder::CampaignHudSpawn)
          .after(modes::ModeSet::Spawn)
          .before(props::PropsOrder::SpawnMapProps)
          .before(bodycam::BodycamSet::Overlay)
          .before(terrain::TerrainOrder::BuildTerrainIndex)
          .reads<character_look::ViewMode, eng::Time, gunmodel::CustomCamos>()
          .writes<audio::Sfx, character_look::Worn, eng::Assets<eng::ExtendedMaterial>, gunmodel::WorldCamos, ambient::Traffic, ambient::Vehicle, ambient::Loading, models::AnimPlayer>())
          .inserts<HqFigure, ambient::Idles, ambient::Runner>();
}

// The hub's life, the reveal's camera and the road traffic.
void add_hub_life_systems(eng::App& app) {
  // The ambient life comes before the bots' chatter and decisions, which
  // draw from the match's generator too.
  app.configure_sets(eng::Update, {HubSet::Ambient}).before(bots::chat::ChatOrder::BotChatter);
  // After the water's copies and the cloud noise (the copies before the
  // noise), which write the materials and images the hub's life writes, and
  // the mission's screens, which set the nodes' and the content's state it
  // reads, as it ran; the road traffic and the exposure follow it.
  app.add_systems(eng::Update, {ambient::spawn_hub_life_scenes, ambient::animate_hub_life})
      .in_set(state::Step::World)
      .in_set(HubSet::Ambient)
      .chain()
      .after(nimbra::clouds::CloudSet::Noise)
      .after(campaign::MissionSet::Screens)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<character_look::ViewMode, content::Content, eng::Time, eng::physics::SpatialQuery,
             gunmodel::CustomCamos, state::MatchRandom>()
      .writes<character_look::Worn, eng::Assets<eng::ExtendedMaterial>, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::Transform, gunmodel::WorldCamos, ambient::Beat, ambient::Cycle, ambient::Loading, models::AnimPlayer, models::Skeleton, mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .in_set(ambient::animate_hub_life, hq::ambient::AmbientOrder::AnimateHubLife)
          .inserts<eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d, eng::Name, eng::NoFrustumCulling, eng::SkinnedMesh, eng::Visibility, models::ModelExtent>();
  app.add_systems(eng::OnExit(GameState::InGame), life_leave);
  // The reveal's pose is the view's last word: after the wardrobe's
  // third-person camera, which would push it back over the shoulder. The
  // call-in hands that follow the view, the shake over the placed cameras
  // and what moves after the shake take it as placed.
  app.add_systems(eng::PostUpdate, reveal::reveal_camera)
      .in_set(state::Step::Poses)
      .after(wardrobe::camera::CameraOrder::PlaceThirdPersonCamera)
      .before(killstreaks::hands::HandsOrder::FollowPropAnchors)
      .before(camera_shake::ShakeSet::Apply)
      .before(eng::TransformSystems::Propagate)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<reveal::RevealShown>()
      // It eases the first slot's camera to the pose over the crate.
      .reads<eng::Time, eng::physics::SpatialQuery, reveal::Drop, splitscreen::SlotCamera>()
      .writes<eng::Transform>()
      .in_set(hq::reveal::RevealOrder::RevealCamera);
  app.add_systems(eng::Update, {ambient::drive_vehicles, ambient::spawn_road_traffic, ambient::cycle_worker_idles,
                                ambient::run_recruit_lanes})
      .chain()
      .in_set(state::Step::World)
      .in_set(HubSet::Ambient)
      .after(ambient::AmbientOrder::AnimateHubLife)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<eng::Time, eng::physics::SpatialQuery, state::MatchRandom>()
      .writes<eng::Transform, ambient::Idles, ambient::Runner, ambient::Vehicle, models::AnimPlayer>()
      // The road traffic's spawn: its draws, its record and the vehicles' models.
      .writes<ambient::AmbientRng, ambient::Traffic, content::Content, content::MaterialInfos, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::Visibility, mesh_bounds::MeshBoxes>()
                                .in_set(ambient::run_recruit_lanes, hq::ambient::AmbientOrder::RunRecruitLanes)
          .inserts<ambient::OnRoad, eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d, eng::Name, eng::NoFrustumCulling, eng::SkinnedMesh, models::ModelExtent, models::Skeleton>();
}

// Leaving the hub.
void add_hub_exit_systems(eng::App& app) {
  // Leaving, the hub lets go of the bots' recording after the mission does.
  app.add_systems(eng::OnExit(GameState::InGame), hub_exit)
      .after(campaign::MissionSet::Exit)
      .writes<HubActive>()
      .writes<HubStationAt>()
      .writes<settings_engine::ExposureOffset>()
      .writes<bots::record::RecordingHeld>();
  app.add_systems(eng::OnExit(GameState::InGame), base_remove)
      .writes<HubArmed, TrainingFire, thirdperson::RelaxedHub>()
      .writes<base::HubHudShare>()
      .writes<base::TravelPadAt>();
  app.add_systems(eng::OnExit(GameState::InGame), reveal::supply_reveal_exit)
      .writes<RevealNear>()
      .writes<reveal::RevealShown>();
}

// The hub's view, sun, exposure and the guard on the player's health.
void add_hub_view_systems(eng::App& app) {
  // The view switch and the use input see the player's place of the frame before.
  // The hub's view follows the local bodies' showing, which reads the view
  // it switches.
  app.add_systems(eng::Update, hub_view_switch)
      .in_set(state::Step::World)
      .after(wardrobe::camera::CameraOrder::ShowLocalBodies)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<HubArmed>()
      .writes<thirdperson::ThirdPersonView>();
  // After the water's copies, which read the sun it dims.
  app.add_systems(eng::Update, hub_dim_sun)
      .in_set(state::Step::World)
      .run_if(hub_running)
      .reads<HubActive>()
      .writes<eng::DirectionalLight>();
  // The grading shows the exposure of the frame before. After the ambient
  // life's chain, which spawns and moves what it places, where it ran.
  app.add_systems(eng::Update, hub_exposure)
      .in_set(state::Step::World)
      .after(ambient::AmbientOrder::AnimateHubLife)
      .after(ambient::AmbientOrder::RunRecruitLanes)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<eng::GlobalTransform, eng::Time, eng::physics::SpatialQuery, splitscreen::SlotCamera>()
      .writes<settings_engine::ExposureOffset>()
      .in_set(hq::HqOrder::HubExposure);
  // The hub's guard and restore of the player's health follow the campaign's
  // god mode, which writes it too.
  app.add_systems(eng::PreUpdate, hub_health_guard)
      .in_set(state::Step::World)
      .after(campaign::GodSet::Health)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<splitscreen::LocalSlot>()
      .writes<combat::Health>();
  app.add_systems(eng::PostUpdate, hub_health_restore)
      .in_set(state::Step::Poses)
      .after(campaign::GodSet::Health)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<state::MatchConfig, splitscreen::LocalSlot>()
      .writes<combat::Health>()
      .in_set(hq::HqOrder::HubHealthRestore);
}

// The use input, the stations and the supply reveal.
void add_station_systems(eng::App& app) {
  // The use input, then the stations, then the reveal, one after another:
  // the reveal sees this frame's use key, the stations the reveal's last frame.
  app.add_systems(eng::Update, hub_use_input)
      .in_set(state::Step::Players)
      .after(splitscreen::InputGathered::Gather)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<HubArmed>()
      .reads<splitscreen::LocalSlot, splitscreen::PlayerInput>()
      .writes<HubUseHeld>()
      .writes<HubUsePress>();
  // The stations (and the reveal after them) run after the players' input
  // read, as they ran while the hub's driver pressed fire in it, and after
  // the streaks' frame (the core, the helicopter, the care packages, the
  // sentries and the carrier's block), which moves what stands about the
  // hub.
  app.add_systems(eng::Update, hub_stations)
      .in_set(state::Step::Streaks)
      .after(killstreaks::StreakSet::Helicopter)
      .after(killstreaks::carepackage::CarepackageOrder::UseCrates)
      .after(killstreaks::sentry::SentryOrder::SmokeWrecks)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<RevealNear>()
      .reads<reveal::RevealShown>()
      .reads<base::TravelPadAt>()
      .reads<HubUsePress>()
      .reads<eng::Transform, state::UiFocus>()
      .writes<HubUsePress>()
      .writes<HubStationAt>()
      .writes<TravelRequest>();
  app.add_systems(eng::Update, reveal::supply_reveal)
      .in_set(state::Step::Streaks)
      .in_set(HubSet::Frame)
      .after(hub_stations)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<HubUseHeld>()
      .reads<character_look::ViewMode, eng::Time, eng::Transform, state::UiFocus>()
      .writes<reveal::HoldTime>()
      .writes<HubUsePress>()
      .writes<RevealNear>()
      .writes<reveal::RevealShown>()
      .reads<supply::SupplyRecord>()
      .writes<state::MatchRandom>();
}

// The training base's frame, its travel pads and its loadout.
void add_base_systems(eng::App& app) {
  // The training base's frame, one system after another, the player's place
  // (armed or not) first; the HUD shows this frame's.
  app.add_systems(eng::Update, base_frame)
      .in_set(state::Step::Hub)
      .in_set(HubSet::Frame)
      // The base takes the player's gun after the frame's pickups, and reads
      // the places after the glass's breaks and shards have moved.
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<eng::Time, eng::Transform>()
      .writes<HubArmed, thirdperson::RelaxedHub>()
      .writes<base::Base>();
  app.add_systems(eng::Update, {base_shot_flag, base_hits, range_stall, house_run, position_pops, course_timer,
                                targets_animate, base_apply_poses})
      .in_set(state::Step::Hub)
      .in_set(HubSet::Runs)
      .chain()
      .after(base_frame)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<HubArmed>()
      .reads<eng::Time, eng::Visibility, eng::physics::Collider, eng::physics::ColliderDisabled,
             world::ScriptBrushPart>()
      .writes<eng::Transform, base::Base>()
      .reads<eng::Messages<weapons::BulletPath>, eng::Messages<weapons::ShotFired>>();
  // The pads take the request that the stations raised this frame.
  app.add_systems(eng::Update, travel_pads)
      .in_set(state::Step::Hub)
      .after(base_apply_poses)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<TravelRequest>()
      .reads<base::Base>()
      .reads<splitscreen::LocalSlot, splitscreen::PlayerInput>()
      .writes<TravelRequest>()
      .writes<base::TravelPadAt>();
  // The base's frame ends before the match's reports read the guns and
  // places it set.
  app.add_systems(eng::Update, {hub_loadout_refresh, base_sounds, base_hud_share})
      .in_set(state::Step::Hub)
      .chain()
      .after(travel_pads)
      .run_if(hub_running)
      .reads<HubActive>()
      .reads<HubArmed>()
      .reads<loadout::PawnClass, splitscreen::LocalSlot>()
      .writes<base::HubHudShare>()
      .writes<combat::LoadoutFacts, base::Base, loadout::Loadout, weapons::WeaponState>()
      // The targets' pops, buzzers and hits.
      .writes<audio::Sfx>();
}

}  // namespace

void HqPlugin::build(eng::App& app) {
  // Travel, the hub's exposure, the reveal's camera and the hub's people meet the collision world.
  // The supply reveal queues its sounds.
  eng::needs<HqPlugin, eng::physics::PhysicsPlugin, audio::SfxPlugin>(app);
  add_hub_resources(app);
  add_hub_input_systems(app);
  add_hub_enter_systems(app);
  add_hub_life_systems(app);
  add_hub_exit_systems(app);
  add_hub_view_systems(app);
  add_station_systems(app);
  add_base_systems(app);
}

}  // namespace hq
