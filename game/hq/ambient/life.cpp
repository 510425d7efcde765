/*
 * Reads the campaign zones on loader threads, sets out their staged scenes in the hub and keeps
 * the figures moving. start_hub_life queues the reads in the Loading resource;
 * spawn_hub_life_scenes polls them each frame, takes one finished zone and spawns the rows of
 * life_scenes that belong to it. A figure gets a Beat if its scene has a walk target, a Cycle if
 * it stands and has several clips, and otherwise just loops on its player. animate_hub_life then
 * runs cycle_tick and beat_tick, which decide the changes, and writes their results to the
 * entities.
 */
#include "game/hq/ambient/life.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "base/debug_text.hpp"
#include "drelk/xanim/sample.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/hq/ambient/kit.hpp"
#include "game/hq/ambient/people.hpp"
#include "game/hq/ambient/vehicles.hpp"
#include "game/hq/hub.hpp"
#include "game/actor_idle/idle.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/units.hpp"
#include "game/perf/spans.hpp"
#include "game/state/match_random.hpp"
#include "game/thirdperson/names.hpp"

namespace hq::ambient {
namespace {

constexpr float kApart = 0.7112f;  // 28 inches between a scene's figures

// A missing clip counts as 1 ms rather than zero; the users of this length also apply a lower
// bound of their own.
float duration_of(const models::Clip& c) { return c ? thirdperson::clip_duration(*c) : 0.001f; }

glm::quat yaw_rotation(float radians) { return glm::angleAxis(radians, glm::vec3(0, 1, 0)); }

glm::vec3 map_to_engine(glm::vec3 inches) { return models::game_pos_to_engine(inches.x, inches.y, inches.z); }

// The point with its height on the ground under it, or unchanged.
glm::vec3 snap(const Ground& ground, glm::vec3 p) {
  if (auto h = ground(p)) p.y = *h;
  return p;
}

std::string key_list(const std::vector<std::string_view>& keys) {
  std::string out = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) out += (i ? ", " : "") + base::debug_quote(keys[i]);
  return out + "]";
}

// Spawns the scenes of one read zone; the count of people set out.
// The figures' idle picks: cosmetic streams of the match, one for setting
// them out and one for their animation.
constexpr std::uint64_t kSetOutSalt = 0x6875627365746f75ull, kLifeSalt = 0x6875626c69666573ull;

// The kit is built on the campaign zone's own content, not the hub's, so models and clips are
// looked up there.
std::size_t set_out_zone(eng::World& world, std::string_view key, content::Content& zone, float now) {
  ambient::ModelKit kit{&zone, &world};
  const Ground ground = ambient::ground_below(world, 2.032f, 7.62f);
  const auto& scenes = life_scenes();
  auto cmds = world.commands();
  const LifeRandom rng = actor_idle::idle_random(
      world.local<::state::CosmeticRandom>().at(world.try_resource<::state::MatchRandom>(), kSetOutSalt));
  std::size_t people = 0;
  // r is the row in the whole table, not a count within the zone. It goes into the entity name,
  // the head and the start time, so a figure comes out the same whichever zone is read first.
  for (std::size_t r = 0; r < scenes.size(); ++r) {
    const LifeScene& scene = scenes[r];
    if (scene.zone != key) continue;
    const glm::vec3 base = snap(ground, map_to_engine(scene.position));
    const float yaw = scene.yaw * std::numbers::pi_v<float> / 180.0f;
    const glm::quat R = yaw_rotation(yaw);
    for (const LifeProp& prop : scene.props) {
      auto model = kit.model(prop.model);
      if (!model) continue;
      eng::Transform tf;
      // Offsets turn with the scene. The sleeping guard's chair is 8 inches along x in a scene at
      // yaw -90, so it lands 0.2032 m along +z, and its own 180 makes it face 90.
      tf.translation = base + R * (models::game_pos_to_engine(prop.offset.x, prop.offset.y, prop.offset.z));
      tf.rotation = yaw_rotation(yaw + prop.yaw * std::numbers::pi_v<float> / 180.0f);
      const eng::Entity e = cmds.spawn(eng::Name{fmt::format("hq prop {}", prop.model)}, tf, eng::Visibility::Inherited).id();
      models::Skeleton skeleton;
      kit.spawn_parts(cmds, skeleton, e, std::span(&model, 1));
      cmds.entity(e).insert(std::move(skeleton));
    }
    for (std::size_t i = 0; i < scene.figures.size(); ++i) {
      const auto& keys = scene.figures[i];
      std::vector<models::Clip> clips;
      // Clips that don't load are left out and the rest move up; a figure left with none is
      // skipped with a warning.
      for (std::string_view k : keys)
        if (auto c = kit.clip(k)) clips.push_back(c);
      if (clips.empty()) {
        eng::log::warn("headquarters: no {} in {}", key_list(keys), key);
        continue;
      }
      std::vector<std::shared_ptr<const models::ZoneModel>> parts;
      const std::string_view names[2] = {scene.dog ? kDogModel : ambient::kDezAssaultBody,
                                         ambient::kDezHeads[(i + r) % ambient::kDezHeads.size()]};
      // The dog is a single model; a soldier is a body and a head, the head changing with the
      // figure and the row.
      for (std::size_t n = 0; n < (scene.dog ? 1u : 2u); ++n)
        if (auto m = kit.model(names[n])) parts.push_back(m);
      if (parts.empty()) continue;
      eng::Transform tf;
      tf.translation = base + figure_offset(i, scene.yaw);
      tf.rotation = R;
      const eng::Entity e =
          cmds.spawn(eng::Name{fmt::format("hq life {} {}.{}", key, r, i)}, tf, eng::Visibility::Inherited).id();
      models::Skeleton skeleton;
      kit.spawn_parts(cmds, skeleton, e, parts);
      if (scene.armed) kit.hold_gun(cmds, skeleton, "m4:");
      models::AnimPlayer player;
      models::animator_set_clip(player, clips[0], life_clip_start(r, i, duration_of(clips[0])));
      cmds.entity(e).insert(std::move(skeleton), std::move(player));
      // The walk target is tested first, so a walker with several clips gets a Beat and not a
      // Cycle as well: two components would fight over one player.
      if (scene.walk_target) {
        Beat b;
        const glm::vec3 target = map_to_engine({scene.walk_target->x, scene.walk_target->y, 0});
        // Both ends get the same sideways offset, so a pair walks in parallel lanes 28 inches
        // apart. The far end is probed from the height of the scene's base.
        b.points = {tf.translation, snap(ground, {target.x, base.y, target.z}) + figure_offset(i, scene.yaw)};
        b.speed = walker_speed(clips[0]);
        b.yaw = yaw;
        b.talking = keys.size() == 1;
        // The clips are moved last because the speed is read from the first of them.
        b.clips = std::move(clips);
        cmds.entity(e).insert(std::move(b));
      } else if (clips.size() > 1) {
        // The first change falls 4 to 10 s from now, so figures set out in the same frame don't
        // all change together.
        cmds.entity(e).insert(Cycle{std::move(clips), now + rng.uniform(4.0f, 10.0f)});
      }
      ++people;
    }
  }
  return people;
}

}  // namespace

// Built once, on the first call. The row order matters: names, heads and start times are derived
// from the index, and moving a row changes them.
const std::vector<LifeScene>& life_scenes() {
  static const std::vector<LifeScene> scenes = {
      {kZoneA,
       {{"parabolic_chessgame_idle_a"}, {"parabolic_chessgame_idle_b"}},
       {{"bc_militarytent_wood_table", {-5.9f, -1.7f, -2.0f}, 0}, {"com_chess", {-9.1f, -2.1f, 44.0f}, 0}},
       {350, -850, 4},
       90,
       std::nullopt},
      {kZoneA, {{"parabolic_guard_sleeper_idle"}}, {{"com_cafe_chair", {8, 0, 0}, 180}}, {-150, -805, 4}, -90, std::nullopt},
      {kZoneA,
       {{"parabolic_leaning_guy_smoking_idle", "parabolic_leaning_guy_smoking_twitch"}},
       {},
       {-495, -1060, 4},
       0,
       std::nullopt,
       true},
      {kZoneB,
       {{"german_shepherd_sitting_idle", "german_shepherd_sitting_looking_idle", "german_shepherd_sitting_look_left",
         "german_shepherd_sitting_look_right"}},
       {},
       {-440, -1110, 4},
       20,
       std::nullopt,
       false,
       true},
      {kZoneB,
       {{"patrol_bored_patrolwalk", "patrol_bored_idle", "patrol_bored_idle_smoke", "patrol_bored_idle_cellphone",
         "patrol_bored_twitch_stretch", "patrol_bored_twitch_checkphone", "patrol_bored_walk_2_bored",
         "patrol_bored_2_walk"}},
       {},
       {-200, -1900, 4},
       0,
       glm::vec2(900, -1900),
       true},
      {kZoneC, {{"patrol_talking_walk_a"}, {"patrol_talking_walk_b"}}, {}, {1200, -1450, 4}, 180, glm::vec2(-100, -1450), true},
  };
  return scenes;
}

// Row 1, figure 1 gives 4 x 1.7 = 6.8, which wraps to 1.8 in a 5 s clip. Three numbers per row
// keep the figures distinct for scenes of up to three. The lower bound also keeps fmod from
// dividing by zero.
float life_clip_start(std::size_t row, std::size_t figure, float duration) {
  return std::fmod(static_cast<float>(3 * row + figure) * 1.7f, std::max(duration, 0.1f));
}

// Figure 0 stands on the base itself. At yaw 90 the +z axis turns to +x, so figure 1 stands at x =
// 0.7112.
glm::vec3 figure_offset(std::size_t i, float yaw_degrees) {
  return static_cast<float>(i) * kApart * (yaw_rotation(yaw_degrees * std::numbers::pi_v<float> / 180.0f) * glm::vec3(0, 0, 1));
}

// The root's offset at the clip's end is the ground covered in one pass: 100 inches in 2 s is 50
// in/s, or 1.27 m/s. Clips that walk on the spot fall back to the fixed speed, or the walker would
// never leave its place.
float walker_speed(const models::Clip& walk) {
  if (walk && walk->delta_trans) {
    const drelk::AnimVec3 end = drelk::xanim_delta_trans_at(*walk, 1.0f);
    const float speed = std::hypot(end[0], end[1]) / std::max(duration_of(walk), 0.001f);
    if (speed > 5.0f) return speed * 0.0254f;
  }
  return 1.27f;
}

std::optional<ClipPlay> cycle_tick(Cycle& c, float now, const LifeRandom& rng) {
  if (c.clips.empty() || c.next > now) return std::nullopt;
  std::size_t clip = 0;
  // One is added so that the pick can't return the base idle: with the dog's four clips pick(3)
  // gives 0 to 2, hence clips 1 to 3.
  if (c.clips.size() > 1 && rng.uniform(0.0f, 1.0f) < 0.4f) clip = 1 + rng.pick(c.clips.size() - 1);
  const float hold = std::max(duration_of(c.clips[clip]), 1.0f);
  // Counted from now, not from the old due time, so a long frame causes no run of catch-up
  // changes. A base idle of 3 s is held 6 s, another clip of 3 s is held 3 s.
  c.next = now + (clip == 0 ? 2.0f * hold : hold);
  return ClipPlay{clip, 0.4f};
}

// Changes the beat but not the entity: the caller applies what is set in the result. During a
// pause nothing is set, so the walker stays as it is.
BeatStep beat_tick(Beat& b, glm::vec3 position, const models::Clip& current, float dt, float now, const Ground& ground,
                   const LifeRandom& rng) {
  BeatStep out;
  if (b.pause_until > now || b.clips.empty()) return out;
  // At 1.27 m/s a step is then at most 0.127 m, well under the arrival radius below, so a slow
  // frame can't carry the walker past its end.
  dt = std::min(dt, 0.1f);
  const glm::vec3 aim = b.points[b.target];
  const float dx = aim.x - position.x, dz = aim.z - position.z;
  const float d = std::hypot(dx, dz);
  if (d < 0.3048f) {
    // The target flips before the pause, so the first frame after it already turns back. Returning
    // here also keeps d well above zero for the division below.
    b.target = 1 - b.target;
    const std::size_t n = b.clips.size();
    if (!b.talking && n > 2) {
      // The last two clips are walk transitions and are left out: the sentry's eight clips give 1
      // + pick(5), so 1 to 5. With three clips pick would get an empty range, hence the fixed 1.
      const std::size_t idle = n == 3 ? 1 : 1 + rng.pick(n - 3);
      b.pause_until = now + std::clamp(duration_of(b.clips[idle]), 4.0f, 12.0f);
      out.play = ClipPlay{idle, 0.5f};
    }
    return out;
  }
  // An exponential share makes the turn independent of the frame rate: 0.05 s closes about 14% of
  // the angle left. Wrapping the difference turns the walker the short way round.
  const float kT = 1.0f - std::exp(-3.0f * dt);
  const float heading = ambient::heading(position, aim);
  b.yaw = ambient::wrap_angle(b.yaw + ambient::wrap_angle(heading - b.yaw) * kT);
  out.yaw = b.yaw;
  // Until it faces its target within 0.6 rad it turns on the spot; from a half turn that takes
  // about 0.55 s.
  if (std::abs(ambient::wrap_angle(heading - b.yaw)) < 0.6f) {
    glm::vec3 next = position + glm::vec3(dx / d, 0, dz / d) * b.speed * dt;
    if (auto h = ground(next)) next.y = *h;
    out.translation = next;
    // The walk is asked for only when it isn't already playing, so it doesn't restart each frame.
    if (current != b.clips[0]) out.play = ClipPlay{0, 0.5f};
  }
  return out;
}

void start_hub_life(eng::World& world) {
  if (!world.has_resource<Headquarters>() || ambient::ambient_left_out()) return;
  const auto* time = world.try_resource<eng::Time>();
  const float now = time ? time->elapsed_secs() : 0.0f;
  Loading loading;
  for (std::string_view zone : LIFE_ZONES) {
    PendingZone p{std::string(zone), std::make_unique<content::ZoneLoader<drelk::Zone>>(), now};
    // The key is copied into the reader, which runs on after p has been moved into the list.
    p.loader->start([key = p.key]() { return content::read_named_zone(key); }, "hub life " + p.key);
    loading.pending.push_back(std::move(p));
  }
  world.insert_resource(std::move(loading));
}

void spawn_hub_life_scenes(eng::World& world) {
  auto* loading = world.try_resource_mut<Loading>();
  if (!loading || loading->pending.empty()) return;
  for (auto it = loading->pending.begin(); it != loading->pending.end(); ++it) {
    auto result = it->loader->poll();
    if (!result) continue;
    // Both values are copied because the erase below destroys the record they come from.
    const std::string key = it->key;
    const float requested_at = it->requested_at;
    loading->pending.erase(it);
    // Done before the result is looked at, so a failed last read clears the resource too.
    if (loading->pending.empty()) world.commands().remove_resource<Loading>();
    const auto started = std::chrono::steady_clock::now();
    if (!*result) {
      eng::log::warn("headquarters: {} didn't load", key);
      return;
    }
    auto* base = world.try_resource<content::Content>();
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    zones->push_back(std::move(**result));
    // The campaign zone gets a content of its own that borrows the hub's archives when there are
    // any.
    content::Content zone = content::new_model_spawn_ctx(zones, base ? base->archives : nullptr);
    if (base) zone.texture_cache.set_filter(base->texture_cache.filter());  // the match's texture filter
    const auto* time = world.try_resource<eng::Time>();
    const float now = time ? time->elapsed_secs() : 0.0f;
    const std::size_t people = set_out_zone(world, key, zone, now);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    eng::log::info("headquarters: {} here {:.1f} s after the start, {} people ({:.0f} ms to set out)", key,
                   now - requested_at, people, ms);
    return;  // one zone a frame
  }
}

void animate_hub_life(eng::World& world) {
  const perf::PerfSpan span = perf::perf_span_open("hq patrol");
  const auto* time = world.try_resource<eng::Time>();
  if (!time) return;
  const float dt = time->delta_secs(), now = time->elapsed_secs();
  const LifeRandom rng = actor_idle::idle_random(
      world.local<::state::CosmeticRandom>().at(world.try_resource<::state::MatchRandom>(), kLifeSalt));
  const Ground ground = ambient::ground_below(world, 2.032f, 7.62f);
  for (auto [e, c, player] : world.query<eng::Mut<Cycle>, eng::Mut<models::AnimPlayer>>())
    if (auto play = cycle_tick(c, now, rng)) models::animator_play(player, c.clips[play->clip], play->fade);
  for (auto [e, b, tf, player] : world.query<eng::Mut<Beat>, eng::Mut<eng::Transform>, eng::Mut<models::AnimPlayer>>()) {
    // player.clip tells the step what is playing now, which is how it knows whether the walk has
    // to be started again.
    const BeatStep step = beat_tick(b, tf.translation, player.clip, dt, now, ground, rng);
    if (step.translation) tf.translation = *step.translation;
    if (step.yaw) tf.rotation = yaw_rotation(*step.yaw);
    if (step.play) models::animator_play(player, b.clips[step.play->clip], step.play->fade);
  }
  perf::perf_span_record(span);
}

}  // namespace hq::ambient
