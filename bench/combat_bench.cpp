// 18 pawns firing automatic rifles at each other for 60 simulated seconds
// (60 ticks a second) on a generated 200 m yard of 800 walls of wood,
// brick, concrete and metal, 2 to 14 inches thick, through which bullets
// penetrate by the table. The full fire system (trace, penetration, hit
// boxes at this tick's poses) is measured beside a reference in the same
// run: one plain ray cast per shot along the same lines. Reports the
// microseconds per shot and per tick.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/hitbox.hpp"
#include "game/weapons/fire.hpp"
#include "game/weapons/penetration.hpp"
#include "game/weapons/weapons.hpp"

namespace {
namespace ph = eng::physics;

// Sets up a yard of walls and a ring of armed pawns, then steps the fight by hand, without an app
// or schedule. Each tick moves the pawns, builds the shot scene and gives every pawn one turn with
// its trigger held, either through the whole fire system or through a weapon step and a single
// ray. Two clocks run: one around each pawn's turn, one around the whole tick. Fixed seeds make
// the walls and the random draws repeat.
std::uint32_t g_seed = 11;
float next() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return static_cast<float>(g_seed >> 8) / static_cast<float>(1u << 24);
}

constexpr int kPawns = 18;
constexpr int kTicks = 60 * 60;
constexpr float kDt = 1.0f / 60.0f;

struct Yard {
  eng::World world;
  std::vector<eng::Entity> pawns;
  weapons::Penetration table;

  Yard() {
    auto& spatial = world.insert_resource(ph::SpatialQuery{});
    // Shapes take half extents about their centre, so each box is converted from its corners; the
    // ground becomes half extents (102, 0.5, 102) centred at y = -0.5, with its top at 0. The body
    // is added under the entity that carries its surfaces.
    auto add = [&](glm::vec3 lo, glm::vec3 hi, std::uint8_t surface) {
      collision::Surfaces s;
      s.faces.fill(surface);
      const eng::Entity e = world.spawn(s);
      ph::BodyDesc d;
      d.shape = ph::Shape::box((hi - lo) * 0.5f);
      d.pose.position = (hi + lo) * 0.5f;
      d.layers = {collision::bits(collision::Layer::World), 0};
      (void)spatial.world().add(e, d);
    };
    add({-102, -1, -102}, {102, 0, 102}, 5);
    // The generator is global and runs on between yards, so it is reset here to give both modes
    // the same walls.
    g_seed = 11;
    const std::uint8_t surfaces[4] = {21, 2, 5, 13};  // wood, brick, concrete, metal
    for (int i = 0; i < 800; ++i) {
      // A corner lies below 95 and a wall is shorter than 6, so the far end stays below 101,
      // inside the ground's 102.
      const float x = -95 + next() * 190, z = -95 + next() * 190, len = 1 + next() * 5, h = 1 + next() * 3;
      const float thick = (2 + next() * 12) * 0.0254f;
      const bool along_x = next() < 0.5f;
      const glm::vec3 size = along_x ? glm::vec3(len, h, thick) : glm::vec3(thick, h, len);
      add({x, 0, z}, glm::vec3(x, 0, z) + size, surfaces[i % 4]);
    }
    table = weapons::parse_penetration_table(
        "\\medium_wood\\6\\medium_brick\\3\\medium_concrete\\2\\medium_metal\\1.5\\medium_flesh\\8");
    auto rifle = std::make_shared<weapons::WeaponStats>();
    rifle->name = rifle->label = "ak47_mp";
    rifle->damage = 40, rifle->min_damage = 30, rifle->max_damage_range = 1500, rifle->min_damage_range = 3000;
    // At 60 ticks a second a fire time of 0.1 s is about six ticks, so a clip of 30 lasts some
    // three seconds and reloads are part of the measured fight. The huge reserve keeps the guns
    // from running dry.
    rifle->fire_time = 0.1f, rifle->clip_size = 30, rifle->max_ammo = 100000, rifle->reload_time = 2.5f;
    rifle->reload_empty_time = 3.0f, rifle->penetrate_type = 2, rifle->location_multipliers = {1.4f, 1, 1, 1, 0.9f};
    rifle->hip_spread_min = {3, 2.5f, 2}, rifle->hip_spread_max = {7, 6, 5}, rifle->spread_fire_add = 0.3f;
    rifle->spread_decay_rate = 4, rifle->hip_view_kick_pitch = {0.2f, 0.4f}, rifle->hip_view_kick_yaw = {-0.3f, 0.3f};
    rifle->hip_view_kick_center_speed = 1500;
    const float ys[5] = {1.651f, 1.45f, 1.2f, 0.95f, 0.43f};
    for (int i = 0; i < kPawns; ++i) {
      movement::Mover mover;
      mover.on_ground = true;
      const float a = static_cast<float>(i) / kPawns * 6.2832f;
      const eng::Entity p = world.spawn(eng::Transform::from_xyz(30 * std::cos(a), 0, 30 * std::sin(a)), mover,
                                        movement::ViewAngles{}, weapons::weapon_state_for(rifle));
      world.get_mut<weapons::WeaponState>(p)->reserve = 100000;
      for (int loc = 0; loc < 5; ++loc) {
        const ph::Shape shape = loc < 2 ? ph::Shape::sphere(loc == 0 ? 0.127f : 0.0889f)
                                        : ph::Shape::box(loc == 4 ? glm::vec3(0.2032f, 0.4318f, 0.1524f)
                                                                  : glm::vec3(0.254f, 0.1524f, 0.1778f));
        // The hitbox is a child of its pawn, so its height is an offset from the pawn's feet and
        // moving the pawn's transform is enough to move all five.
        world.spawn(eng::Transform::from_xyz(0, ys[loc], 0), combat::Hitbox{p, static_cast<combat::HitLocation>(loc)}, ph::Collider{shape},
                    ph::CollisionLayers{0x8, 0}, eng::ChildOf{p});
      }
      pawns.push_back(p);
    }
  }
};

void BM_Firefight(benchmark::State& state) {
  const bool full = state.range(0) == 1;
  double shot_ns = 0, tick_ns = 0;
  std::size_t shots = 0;
  for (auto _ : state) {
    Yard yard;
    eng::World& world = yard.world;
    const auto& spatial = world.resource<ph::SpatialQuery>();
    std::uint32_t draws = 5;
    weapons::FireFrame frame;
    frame.dt = kDt;
    frame.table = &yard.table;
    frame.uniform = [&draws] {
      draws = draws * 1664525u + 1013904223u;
      return static_cast<float>(draws >> 8) / static_cast<float>(1u << 24);
    };
    weapons::FireEvents events;
    for (int t = 0; t < kTicks; ++t) {
      frame.now = 1.0f + t * kDt;
      const auto tick0 = std::chrono::steady_clock::now();
      // Pawns strafe along their circle and turn to face the pawn opposite.
      for (int i = 0; i < kPawns; ++i) {
        // The sway is at most 0.3 of the 20 degree spacing, 6 degrees either way, so neighbours
        // stay at least 8 degrees apart and never swap places.
        const float a = (static_cast<float>(i) + 0.3f * std::sin(frame.now * 0.5f + i)) / kPawns * 6.2832f;
        world.get_mut<eng::Transform>(yard.pawns[i])->translation = {30 * std::cos(a), 0, 30 * std::sin(a)};
      }
      // Made after every pawn has moved, so that the shots meet this tick's poses. Both modes
      // build it, and its cost counts in the tick time but not in the shot time.
      auto scene = weapons::world_shot_scene(world);
      for (int i = 0; i < kPawns; ++i) {
        const eng::Entity e = yard.pawns[i];
        const glm::vec3 me = world.get<eng::Transform>(e)->translation;
        const glm::vec3 them = world.get<eng::Transform>(yard.pawns[(i + kPawns / 2) % kPawns])->translation;
        // Yaw 0 looks along -z, hence the negated differences. From (30, 0, 0) to (-30, 0, 0) this
        // is atan2(60, 0), a quarter turn, and the forward vector (-sin, 0, -cos) comes out as
        // (-1, 0, 0).
        movement::ViewAngles view{std::atan2(-(them.x - me.x), -(them.z - me.z)), 0.0f};
        // The turn works on a copy, which must be written back afterwards or the fire delay, clip
        // and spread would start over each tick.
        weapons::WeaponState st = *world.get<weapons::WeaponState>(e);
        weapons::Shooter s;
        s.entity = e;
        s.position = me;
        s.mover = world.get<movement::Mover>(e);
        s.view = &view;
        s.state = &st;
        s.input.fire = true;
        // Cleared for each pawn, so the count taken below holds this turn's shots alone.
        events = {};
        const auto s0 = std::chrono::steady_clock::now();
        if (full) {
          // In the reference mode the weapon still steps through its delays and reloads, and a ray
          // is cast only when it reports a shot.
          weapons::fire_shooter(frame, s, *scene, events);
        } else if (weapons::advance_weapon(frame, s)) {
          // The reference: one plain ray along the aim, first hit only.
          const glm::vec3 eye = me + glm::vec3(0, 1.524f, 0);
          const glm::vec3 dir(-std::sin(view.yaw), 0, -std::cos(view.yaw));
          auto hit = spatial.cast_ray({eye, dir, weapons::kBulletRange, true}, ph::QueryFilter::layers(0x2A));
          benchmark::DoNotOptimize(hit);
          // An empty entry stands for the shot, so both modes are counted by the same line.
          events.shots.emplace_back();
        }
        // Turns in which no shot falls are timed too, so the time per shot includes the waiting
        // and reloading ticks between shots.
        shot_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - s0).count();
        shots += events.shots.size();
        *world.get_mut<weapons::WeaponState>(e) = st;
      }
      tick_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - tick0).count();
    }
  }
  state.counters["shots"] = static_cast<double>(shots);
  state.counters["us_per_shot"] = shots ? shot_ns / 1000.0 / static_cast<double>(shots) : 0.0;
  // Dividing by the ticks of one fight is right only while the benchmark is registered with a
  // single iteration, since tick_ns adds up over all of them.
  state.counters["us_per_tick"] = tick_ns / 1000.0 / kTicks;
}

// 0: one plain ray cast per shot (reference); 1: the fire system.
BENCHMARK(BM_Firefight)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
