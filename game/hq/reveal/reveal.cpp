/*
 * Runs the supply crate reveal in the hub as a small state machine: hold use to call the crate up,
 * press use beside it to open it, watch the rewards, then press again to send it away.
 * supply_reveal drives the steps, keeping the crate's data in the Drop resource and the phase
 * number in RevealShown; the two have to change together. Motion and reward timing are formulas of
 * the seconds since a phase began, so a long frame skips ahead instead of slowing the show.
 * reveal_camera reads the same clock to stage the view, and supply_reveal_exit resets the shared
 * state.
 */
#include "game/hq/reveal/reveal.hpp"
#include "game/state/match_random.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/collision/layers.hpp"
#include "game/fx/fx.hpp"
#include "game/hq/ambient/figures.hpp"
#include "game/hq/ambient/kit.hpp"
#include "game/hq/ambient/people.hpp"
#include "game/hq/hub.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/loadout/variants.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/supply/supply.hpp"
#include "game/state/ui_focus.hpp"
#include "game/viewmodel/viewmodel.hpp"

namespace hq::reveal {
namespace {

constexpr float kDeg90 = std::numbers::pi_v<float> / 2;

glm::vec3 horizontal(glm::vec3 v) { return {v.x, 0, v.z}; }

// Takes the hub's use press (the one-shot latch).
bool take_use_press(eng::World& world) { return std::exchange(world.init_resource<HubUsePress>().pressed, false); }

// A missing HubUseHeld resource counts as not held.
bool use_held(const eng::World& world) {
  const auto* held = world.try_resource<HubUseHeld>();
  return held && held->on;
}

RevealShown& shown_mut(eng::World& world) { return world.init_resource<RevealShown>(); }

}  // namespace

// Releasing use, an open menu or an empty stock drops the hold to zero, so the 0.6 seconds must be
// unbroken. Firing also clears it, so keeping the button down needs another full 0.6 seconds to
// fire again.
bool hold_step(float& hold, float dt, std::uint32_t unopened, bool held, bool blocked) {
  hold = unopened > 0 && held && !blocked ? hold + dt : 0.0f;
  if (hold < 0.6f) return false;
  hold = 0;
  return true;
}

// Puts the crate 2.286 ahead of the player at the player's own height, facing back at them. With
// yaw 0 the forward vector is (0, 0, -1), so the crate rests at z - 2.286 and its facing is (0, 0,
// 1).
CratePlace crate_place(glm::vec3 player, float view_yaw) {
  glm::vec3 f(-std::sin(view_yaw), 0, -std::cos(view_yaw));
  f = glm::length(f) > 1e-6f ? glm::normalize(f) : glm::vec3(0, 0, -1);
  return {player + 2.286f * f, view_yaw + kDeg90, -f};
}

glm::quat crate_turn(float yaw) { return glm::angleAxis(yaw, glm::vec3(0, 1, 0)); }

// g runs from 0 (0.8636 below rest) to 1 (at rest). The cube makes the crate start fast and settle
// slowly: at g = 0.5 it is only about 0.108 below.
glm::vec3 rising_translation(glm::vec3 rest, float g) {
  const float down = 1 - g;
  return rest - glm::vec3(0, 0.8636f * down * down * down, 0);
}

// Rocks the crate by up to 0.04 radians while it rises. The factor 1 - g fades this to nothing, so
// the crate stands exactly at its yaw when phase 2 takes over and stops moving it.
glm::quat rising_rotation(float yaw, float g, float u) {
  const float half = std::sin(30 * u) * 0.04f * (1 - g) * 0.5f;
  return crate_turn(yaw) * glm::angleAxis(2 * half, glm::vec3(1, 0, 0));
}

// The shake grows linearly to 0.06 radians at 1.1 seconds, then stops dead at the moment
// supply_reveal plays the burst. The two unequal frequencies keep the axes from swinging in step.
// Change the 1.1 here and there together.
glm::quat tremble_rotation(float yaw, float u) {
  if (u >= 1.1f) return crate_turn(yaw);
  const float a = 0.06f * u / 1.1f;
  return crate_turn(yaw) * glm::angleAxis(std::sin(47 * u) * a, glm::vec3(1, 0, 0)) *
         glm::angleAxis(std::sin(61 * u) * a, glm::vec3(0, 0, 1));
}

glm::vec3 sinking_translation(glm::vec3 rest, float s) { return rest - glm::vec3(0, 0.8636f * s * s, 0); }

// Reward j appears at 1.6 + j seconds. Rewards still to come are listed too, with a negative age
// and the shown flag false: at u = 3 the second has age 0.4 and the third -0.6.
std::vector<RevealEntry> entries_at(std::span<const Reward> rewards, float u) {
  std::vector<RevealEntry> out;
  for (std::size_t j = 0; j < rewards.size(); ++j) {
    const float age = u - static_cast<float>(j) - 1.6f;
    out.push_back({rewards[j].character, rewards[j].key, rewards[j].is_new, age >= 0, age, rewards[j].tier});
  }
  return out;
}

std::string_view rarity_sound(std::uint8_t tier) {
  if (tier == 0) return "mp_hit_alert";
  if (tier >= 3) return "mp_level_up";
  return "mp_challenge_complete";
}

// Each sound follows its reward's appearance by 0.7 seconds, at 2.3 + j. The caller keeps
// announced between frames; it counts the rewards already sounded, so none repeats. A long frame
// can return several: a first call at u = 3.5 gives the sounds of rewards 0 and 1.
std::vector<std::string_view> announce(std::span<const Reward> rewards, float u, unsigned& announced) {
  std::vector<std::string_view> sounds;
  for (std::size_t j = 0; j < rewards.size(); ++j)
    if (u - static_cast<float>(j) - 1.6f >= 0.7f && j >= announced) {
      announced = static_cast<unsigned>(j + 1);
      sounds.push_back(rarity_sound(rewards[j].tier));
    }
  return sounds;
}

// The sum comes to n + 1.8 seconds, half a second after the last reward's sound; three rewards
// finish just after 4.8. Converting n to float before subtracting keeps n = 0 from wrapping
// around.
bool reveal_complete(float u, std::size_t n) {
  return u > static_cast<float>(n) - 1 + 1.6f + 0.35f + 0.35f + 0.5f;
}

float smoothstep01(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}

// Looks at a point 1.016 above the crate's rest from in front and a little to one side. The
// horizontal offset shrinks by 12 percent over the first 8 seconds, a slow push in, and then
// holds.
CameraPose reveal_camera_target(glm::vec3 rest, glm::vec3 facing, float u, const WallProbe& wall) {
  const float k = 1 - 0.12f * std::min(u / 8, 1.0f);
  const glm::vec3 focus = rest + glm::vec3(0, 1.016f, 0);
  const glm::vec3 side(-facing.z, 0, facing.x);
  glm::vec3 want = rest + (2.413f * facing + 0.5588f * side) * k + glm::vec3(0, 1.1684f, 0);
  const glm::vec3 ray = want - focus;
  const float length = glm::length(ray);
  // A wall between focus and camera pulls the camera in to 0.1524 short of the hit, but no nearer
  // to the focus than 0.762. A hit at 2.0 puts it at 1.8476. An empty probe skips the test.
  if (length > 1e-6f && wall)
    if (const auto hit = wall(focus, ray / length, length))
      want = focus + ray / length * std::max(*hit - 0.1524f, 0.762f);
  CameraPose pose;
  pose.position = want;
  pose.rotation = eng::Transform::from_translation(want).looking_at(focus).rotation;
  return pose;
}

namespace {

// A key found in neither catalogue gets tier 0, and with it the plainest sound from rarity_sound.
std::uint8_t reward_tier(const supply::SupplyReward& r) {
  if (r.character) {
    for (const auto& row : supply::character_catalogue())
      if (row.key == r.key) return row.tier;
    return 0;
  }
  const auto* v = loadout::weapon_catalog_find(r.key);
  return v ? v->tier : 0;
}

void play_at(eng::World& world, std::string_view alias, std::optional<glm::vec3> at) {
  world.resource_mut<audio::Sfx>().play(alias, at);
}

void effect_at(eng::World& world, std::string_view name, glm::vec3 at) {
  fx::fx_queue_play(world, name, fx::placement_from_transform(eng::Transform::from_translation(at).to_matrix()));
}

void set_crate(eng::World& world, eng::Entity crate, glm::vec3 translation, glm::quat rotation) {
  if (auto* tf = world.get_mut<eng::Transform>(crate)) {
    tf->translation = translation;
    tf->rotation = rotation;
  }
}

// The scenery near the crate that would stand in the staged view.
std::vector<eng::Entity> hide_set(eng::World& world) {
  // Distance is not tested here; the opening step does that. An entity matching both queries is
  // listed twice, which does no harm because the callers only set its visibility.
  std::vector<eng::Entity> out;
  for (auto [e] : world.query<>(eng::With<HqFigure>{})) out.push_back(e);
  for (auto [e] : world.query<>(eng::With<ambient::Idles>{})) out.push_back(e);
  return out;
}

// Starts phase 1. Without the crate model it returns before Drop exists, so the phase stays 0 and
// the player has to hold use again for another try.
void call_in(eng::World& world, float t, glm::vec3 player, float view_yaw) {
  const CratePlace place = crate_place(player, view_yaw);
  auto kit = ambient::ModelKit::from(world);
  auto model = kit ? kit->model(kCrateModel) : nullptr;
  if (!model) {
    eng::log::warn("headquarters: no {}", kCrateModel);
    return;
  }
  auto cmds = world.commands();
  eng::Transform tf;
  // Spawned at the bottom of the rise, so the crate does not flash at its resting place before
  // phase 1 first moves it.
  tf.translation = rising_translation(place.rest, 0);
  tf.rotation = crate_turn(place.yaw);
  const eng::Entity crate = cmds.spawn(eng::Name{"supply crate"}, tf, eng::Visibility::Inherited, SupplyCrate{}).id();
  models::Skeleton skeleton;
  kit->spawn_parts(cmds, skeleton, crate, std::span(&model, 1));
  cmds.entity(crate).insert(std::move(skeleton));
  Drop drop;
  drop.crate_entity = crate;
  drop.rest = place.rest;
  drop.yaw = place.yaw;
  drop.facing = place.facing;
  drop.phase_started_at = t;
  world.insert_resource(std::move(drop));
  shown_mut(world).phase = 1;
  effect_at(world, "impacts/large_brick", place.rest + glm::vec3(0, 0.1524f, 0));
  play_at(world, "grenade_bounce_default", tf.translation);
}

}  // namespace

void supply_reveal(eng::World& world) {
  const auto player = single_local_player(world);
  if (!player) return;
  const auto* ptf = world.get<eng::Transform>(*player);
  if (!ptf) return;
  const glm::vec3 pos = ptf->translation;
  const auto& time = world.resource<eng::Time>();
  const float t = time.elapsed_secs(), dt = time.delta_secs();

  // No Drop means no crate is out, and only then does holding use count.
  if (!world.has_resource<Drop>()) {
    if (!world.has_resource<HoldTime>()) world.insert_resource(HoldTime{});
    const std::uint32_t unopened =
        supply::supply_record(world).with([](const supply::SupplyState& s) { return s.unopened_drops; });
    const bool blocked = state::ui_focus_of(world).menu_open;
    float& hold = world.resource_mut<HoldTime>().seconds;
    const bool fire = hold_step(hold, dt, unopened, use_held(world), blocked);
    // On the frame that fires, hold_step has already cleared the hold, so the shown progress falls
    // back to 0.
    shown_mut(world).hold_progress = std::min(hold / 0.6f, 1.0f);
    if (!fire) return;
    const auto* view = world.get<movement::ViewAngles>(*player);
    call_in(world, t, pos, view ? view->yaw : 0.0f);
    return;
  }

  Drop& drop = world.resource_mut<Drop>();
  const std::uint32_t phase = reveal_shown(world).phase;
  const eng::Entity crate = drop.crate_entity;
  if (phase == 1) {
    const float u = t - drop.phase_started_at;
    const float g = std::clamp(u / 0.8f, 0.0f, 1.0f);
    const glm::vec3 at = rising_translation(drop.rest, g);
    set_crate(world, crate, at, rising_rotation(drop.yaw, g, u));
    if (g >= 1) {
      shown_mut(world).phase = 2;
      play_at(world, "claymore_plant", at);
    }
    return;
  }
  if (phase == 2) {
    // Only the horizontal distance counts, so a height difference does not matter.
    const glm::vec2 d(pos.x - drop.rest.x, pos.z - drop.rest.z);
    const bool near = glm::length(d) < 2.794f;
    world.init_resource<RevealNear>().on = near;
    // Nearness is tested first, so a press made out of reach is left in the latch instead of being
    // taken here.
    if (!near || !take_use_press(world)) return;
    std::vector<Reward> rewards;
    supply::supply_record(world).with([&](supply::SupplyState& s) {
      const supply::Draws draws = supply::match_draws(state::match_random(world));
      for (const auto& r : supply::open_supply_drop(s, draws))
        rewards.push_back({r.character, r.key, r.is_new, reward_tier(r)});
      // Saved before any of the show plays, so cutting the show short does not undo the draw.
      supply::save_supply_file(s);
    });
    if (rewards.empty()) return;
    Drop& open = world.resource_mut<Drop>();
    open.rewards = std::move(rewards);
    // Restarts the clock that phases 3 and 4 share. Phase 4 does not reset it, so reward ages and
    // the camera push run on without a jump.
    open.phase_started_at = t;
    const glm::vec3 to_player = horizontal(pos - open.rest);
    // The player may have walked around the crate, so the view is staged from their present side.
    // Standing exactly on it gives no direction, and the earlier facing stays.
    if (glm::length(to_player) > 1e-6f) open.facing = glm::normalize(to_player);
    const glm::vec3 rest = open.rest, facing = open.facing;
    auto cmds = world.commands();
    // Both components come off again in phase 4 when the reveal is closed; anything added here
    // needs its removal there.
    cmds.entity(*player).insert(RevealMark{}).insert(viewmodel::PutAway{});
    for (eng::Entity e : hide_set(world))
      if (const auto* tf = world.get<eng::Transform>(e); tf && glm::distance(tf->translation, rest) <= 5.588f)
        cmds.entity(e).insert(eng::Visibility::Hidden);
    eng::Transform light_tf;
    light_tf.translation = rest + 1.016f * facing + glm::vec3(0, 1.778f, 0);
    const eng::Entity light =
        cmds.spawn(eng::Name{"supply reveal light"}, light_tf, eng::PointLight{{1.0f, 0.86f, 0.66f}, 400000.0f, 6.604f, false})
            .id();
    world.resource_mut<Drop>().light = light;
    world.init_resource<RevealNear>().on = false;
    shown_mut(world).phase = 3;
    eng::log::info("headquarters: supply drop opened ({} rewards)", world.resource<Drop>().rewards.size());
    play_at(world, "claymore_plant", rest);
    return;
  }
  if (phase == 3 || phase == 4) {
    const float u = t - drop.phase_started_at;
    shown_mut(world).time = u;
    set_crate(world, crate, drop.rest, tremble_rotation(drop.yaw, u));
    if (!drop.burst_done && u >= 1.1f) {
      drop.burst_done = true;
      const glm::vec3 rest = drop.rest;
      effect_at(world, "impacts/large_brick", rest + glm::vec3(0, 0.4064f, 0));
      play_at(world, "grenade_bounce_default", rest);
    }
    Drop& d = world.resource_mut<Drop>();
    // These sounds get no position, unlike the crate's own effects.
    for (std::string_view sound : announce(d.rewards, u, d.announced)) play_at(world, sound, std::nullopt);
    shown_mut(world).entries = entries_at(world.resource<Drop>().rewards, u);
    if (phase == 3) {
      world.init_resource<HubUsePress>().pressed = false;  // presses before the end are dropped
      if (reveal_complete(u, world.resource<Drop>().rewards.size())) shown_mut(world).phase = 4;
      return;
    }
    if (!take_use_press(world)) return;
    auto cmds = world.commands();
    cmds.entity(*player).remove<RevealMark>().remove<viewmodel::PutAway>();
    // No record is kept of what was hidden, so the whole set is made visible again, including
    // figures that have since moved beyond the 5.588 radius.
    for (eng::Entity e : hide_set(world)) cmds.entity(e).insert(eng::Visibility::Inherited);
    shown_mut(world).entries = {};
    Drop& closing = world.resource_mut<Drop>();
    // The sinking runs on its own clock from here.
    closing.phase_started_at = t;
    if (closing.light) cmds.despawn(*closing.light);
    closing.light.reset();
    shown_mut(world).phase = 5;
    return;
  }
  if (phase == 5) {
    const float s = std::clamp((t - drop.phase_started_at) / 0.6f, 0.0f, 1.0f);
    set_crate(world, crate, sinking_translation(drop.rest, s), crate_turn(drop.yaw));
    if (s >= 1) {
      world.commands().despawn(crate);
      // Removing Drop and returning to phase 0 lets the next run accept a new hold.
      world.remove_resource<Drop>();
      shown_mut(world).phase = 0;
    }
  }
}

// Takes over the view in phases 3 and 4 only. The blend starts from whatever pose the camera has
// when this runs, reaches half weight at 0.4 seconds, and from 0.8 on the staged pose replaces it
// entirely.
void reveal_camera(eng::World& world) {
  const std::uint32_t phase = reveal_shown(world).phase;
  if ((phase != 3 && phase != 4) || !world.has_resource<Drop>()) return;
  const Drop& drop = world.resource<Drop>();
  const float u = world.resource<eng::Time>().elapsed_secs() - drop.phase_started_at;
  const auto* spatial = &world.resource<eng::physics::SpatialQuery>();
  const WallProbe wall = [spatial](glm::vec3 from, glm::vec3 dir, float length) -> std::optional<float> {
    const auto hit =
        spatial->cast_ray({from, dir, length}, eng::physics::QueryFilter::layers(collision::kMaskWorldPlayerClip));
    if (!hit) return std::nullopt;
    return hit->distance;
  };
  const CameraPose want = reveal_camera_target(drop.rest, drop.facing, u, wall);
  const float w = smoothstep01(u / 0.8f);
  for (auto [e, slot, tf] : world.query<const splitscreen::SlotCamera, eng::Mut<eng::Transform>>()) {
    if (slot.slot != 0) continue;
    tf.translation = glm::mix(tf.translation, want.position, w);
    // A quaternion and its negative are the same rotation; flipping the sign makes the blend take
    // the shorter way round.
    tf.rotation = glm::slerp(tf.rotation, glm::dot(tf.rotation, want.rotation) < 0 ? -want.rotation : want.rotation, w);
  }
}

// Dropping HoldTime as well keeps a half-finished hold from carrying over into the next visit.
void supply_reveal_exit(eng::World& world) {
  shown_mut(world).phase = 0;
  if (auto* near = world.try_resource_mut<RevealNear>()) near->on = false;
  shown_mut(world).hold_progress = 0;
  shown_mut(world).time = 0;
  shown_mut(world).entries = {};
  if (world.has_resource<Drop>()) world.remove_resource<Drop>();
  if (world.has_resource<HoldTime>()) world.remove_resource<HoldTime>();
}

}  // namespace hq::reveal
