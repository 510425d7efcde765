/*
 * Exercises the effects runtime end to end: plays queued by name become instances, particles,
 * batched quads and sounds for the audio. Most simulation tests build a Scene, register
 * definitions made with sprite and def_of, queue plays and then call at(), which moves the clock
 * and runs fx_update once. The checks read FxState directly, because requests, instances,
 * particles and batches all live in that one resource. Times are in milliseconds and effect
 * lengths in inches, with kInch turning inches into engine units.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "drelk/zone/kinds.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/core/app.hpp"
#include "engine/core/schedule.hpp"
#include "engine/physics/plugin.hpp"
#include "game/state/game_state.hpp"
#include "game/state/state.hpp"
#include "game/audio/audio.hpp"
#include "game/content/content.hpp"
#include "game/fx/fx.hpp"
#include "game/mapfx/mapfx.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/settings.hpp"
#include "game/combat/combat.hpp"
#include "game/weapons/shot.hpp"
#include "testing/drelk/zone/generic_writer.hpp"

namespace fx {
namespace {

using drelk::fx::ElemDef;
using drelk::fx::ElemKind;
using drelk::fx::SpawnLooping;
using drelk::fx::SpawnOneShot;

// Builds the simplest visible element. The life's second number, its random part, is 0, so
// particles end exactly life_ms after their birth and the counts in the tests can be worked out by
// hand.
ElemDef sprite(drelk::fx::Spawn spawn, std::int32_t life_ms, std::uint32_t flags = 0) {
  ElemDef e;
  e.kind = ElemKind::BillboardSprite;
  e.spawn = spawn;
  e.life_span_msec = {life_ms, 0};
  e.flags = flags;
  drelk::fx::VisualSample vs;
  vs.base.size = {8, 8};
  // Base and amplitude are the same colour, so the random blend between them has no width and each
  // sprite comes out opaque white.
  vs.base.color = vs.amplitude.color = {255, 255, 255, 255};
  e.vis_samples = {vs};
  e.visuals = {drelk::fx::MaterialVisual{"m"}};
  return e;
}

// A definition of looping elements followed by one-shot ones, every element drawing material 0.
FxDef def_of(std::string name, std::vector<ElemDef> looping, std::vector<ElemDef> one_shot, std::uint32_t life = 0) {
  FxDef d;
  d.name = std::move(name);
  // Both counts are read before the vectors are moved from. The runtime tells looping elements
  // from one-shot ones by these counts alone, so the looping elements must come first in elems.
  d.looping_count = static_cast<std::uint32_t>(looping.size());
  d.one_shot_count = static_cast<std::uint32_t>(one_shot.size());
  d.elems = std::move(looping);
  for (auto& e : one_shot) d.elems.push_back(std::move(e));
  d.looping_life_msec = life;
  // Each element gets its own list holding one visual. Tests that need another material or a child
  // effect overwrite visuals afterwards.
  d.visuals.assign(d.elems.size(), {VisualMaterial{0}});
  return d;
}

// A world with the effects state, a clock and a main camera 10 m back from the origin.
struct Scene {
  eng::World world;
  Scene() {
    eng::Time time;
    // Tests jump up to ten seconds between two frames. A small cap on the delta would cut such a
    // jump short, and particles would be counted at the wrong time.
    time.set_max_delta(std::chrono::hours(1));
    world.insert_resource(time);
    world.insert_resource(FxState{});
    world.insert_resource(eng::physics::SpatialQuery{});
    auto& s = world.resource_mut<FxState>();
    // Two material slots are set up by hand, 0 unblended and 1 blended, so definitions can name
    // material 0 or 1 without any content being loaded. The three vectors are indexed alike and
    // must keep the same length.
    s.elem_materials.resize(2);
    s.elem_material_values.resize(2);
    s.blended = {false, true};
    // fx_update advances nothing without a main camera, so every Scene needs this entity.
    world.spawn(player::MainCamera{}, eng::GlobalTransform::from(eng::Transform::from_xyz(0, 0, 10)));
  }
  FxState& state() { return world.resource_mut<FxState>(); }
  // Registers a definition under its name, so that a play finds it in def_cache and needs no
  // zones. The id is the size before the push, which makes it the index in defs: the first
  // definition gets 0. The name is used as the key before d is moved away.
  std::uint32_t add(FxDef d) {
    const auto id = static_cast<std::uint32_t>(state().defs.size());
    state().def_cache[d.name] = id;
    state().defs.push_back(std::move(d));
    return id;
  }
  // Runs the effect pass at this time (milliseconds since the start).
  void at(double ms) {
    auto& t = world.resource_mut<eng::Time>();
    const auto now = std::chrono::duration_cast<eng::Duration>(std::chrono::duration<double, std::milli>(ms));
    // The clock takes a step, not a time, so the time already elapsed is subtracted: at(500) after
    // at(100) advances by 400 ms. Calls in one test must therefore go forward in time.
    t.advance_virtual(now - t.elapsed());
    fx_update(world);
  }
  std::size_t particles() { return state().particles.size(); }
  std::size_t live_instances() {
    std::size_t n = 0;
    // A freed instance keeps its slot in the vector and only loses its counters, so the vector's
    // size does not tell how many are running.
    for (const auto& i : state().instances) n += i.counters.has_value();
    return n;
  }
};

// Only commas at the front are cut: ",a,b" queues "a,b" with the inner comma kept, while ",,," has
// nothing left and queues nothing. The checks after that pin the defaults of a plain play: start
// now, white tint, scale 1 and not endless.
TEST(FxQueue, LeadingCommasAreRemovedAndEmptyNamesQueueNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> queued;
  } cases[] = {{",,,impacts/large_mud", "impacts/large_mud"}, {"smoke/thin_light_smoke_m", "smoke/thin_light_smoke_m"},
               {",,,", std::nullopt}, {"", std::nullopt}, {",a,b", "a,b"}};
  for (const Case& c : cases) {
    FxState s;
    fx_queue_play(s, c.name, effect_transform({1, 2, 3}, {0, 1, 0}, 0.0f), 2, 3);
    if (!c.queued) {
      EXPECT_TRUE(s.requests.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(s.requests.size(), 1u) << c.name;
    const FxRequest& r = s.requests[0];
    EXPECT_EQ(std::get<std::string>(r.name), *c.queued);
    EXPECT_TRUE(std::holds_alternative<Now>(r.when));
    EXPECT_EQ(r.tint, glm::vec3(1.0f));
    EXPECT_EQ(r.scale, 1.0f);
    EXPECT_EQ(r.view, 2);
    EXPECT_EQ(r.slot, 3);
    EXPECT_FALSE(r.endless);
  }
  // Without an effects state (the front end) queueing does nothing.
  eng::World w;
  fx_queue_play(w, "fx/boom", WorldPlacement{});
  // The world overload must not create the effects state as a side effect, since its presence is
  // what decides whether plays are kept.
  EXPECT_FALSE(w.has_resource<FxState>());
}

// The pawn's effects come as requests: without the runtime's list a request
// plays nothing; with it, the runtime's take queues them as fx_queue_play
// does, in the order asked, and empties the list; without an effects state
// they play nothing.
TEST(FxQueue, RequestsQueueLikeThePlayWhenTaken) {
  const WorldPlacement at = effect_transform({1, 2, 3}, {1, 0, 0}, 0.5f);
  const WorldPlacement other = effect_transform({4, 5, 6}, {0, 0, 1}, 0.0f);
  eng::World w;
  w.insert_resource(FxState{});
  request_play(w, "fx/boom", at);
  // A request without a list is dropped for good, and asking must not create the list. The take
  // that follows therefore finds nothing to queue.
  EXPECT_FALSE(w.has_resource<PlayRequests>()) << "no list";
  fx_take_play_requests(w);
  EXPECT_TRUE(w.resource<FxState>().requests.empty());

  w.insert_resource(PlayRequests{});
  request_play(w, ",,fx/boom", at, 1, 2);
  // Of the four requests the empty name yields no play, so three reach the state and their order
  // closes up: "fx/puff" becomes index 1.
  request_play(w, "", at);
  request_play(w, "fx/puff", AttachedPlacement{});
  request_play(w, "fx/late", other);
  EXPECT_TRUE(w.resource<FxState>().requests.empty()) << "nothing queued before the take";
  fx_take_play_requests(w);
  EXPECT_TRUE(w.resource<PlayRequests>().plays.empty());
  const auto& requests = w.resource<FxState>().requests;
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(std::get<std::string>(requests[0].name), "fx/boom");
  EXPECT_EQ(std::get<WorldPlacement>(requests[0].placement), at);
  EXPECT_EQ(requests[0].view, 1);
  EXPECT_EQ(requests[0].slot, 2);
  EXPECT_EQ(std::get<std::string>(requests[1].name), "fx/puff");
  EXPECT_TRUE(std::holds_alternative<AttachedPlacement>(requests[1].placement));
  EXPECT_EQ(std::get<std::string>(requests[2].name), "fx/late");
  EXPECT_EQ(std::get<WorldPlacement>(requests[2].placement), other);

  eng::World front_end;
  front_end.insert_resource(PlayRequests{});
  request_play(front_end, "fx/boom", at);
  fx_take_play_requests(front_end);
  EXPECT_FALSE(front_end.has_resource<FxState>());
  // The list is emptied even when there is no effects state, so requests made in the front end
  // cannot pile up and play later.
  EXPECT_TRUE(front_end.resource<PlayRequests>().plays.empty());
}

TEST(FxPlacement, EffectTransformFramesAreRightHanded) {
  // The directions include one of length 2, which must be normalised, and the zero vector, which
  // has no direction and falls back to straight up. Spin turns left and up about forward and must
  // leave forward alone.
  for (glm::vec3 dir : {glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 2), glm::vec3(0, 0, 0),
                        glm::vec3(0.3f, -0.9f, 0.1f)}) {
    for (float spin : {0.0f, 1.0f, 4.0f}) {
      const WorldPlacement p = effect_transform({0, 0, 0}, dir, spin);
      const glm::vec3 want = glm::length(dir) > 0 ? glm::normalize(dir) : glm::vec3(0, 1, 0);
      EXPECT_NEAR(glm::distance(p.forward, want), 0.0f, 1e-5f);
      EXPECT_NEAR(glm::dot(p.forward, p.left), 0.0f, 1e-5f);
      EXPECT_NEAR(glm::dot(p.left, p.up), 0.0f, 1e-5f);
      // Forward cross left must give up. With the sign flipped the axes would still be
      // perpendicular, so the dot products alone would not notice a mirrored frame.
      EXPECT_NEAR(glm::distance(glm::cross(p.forward, p.left), p.up), 0.0f, 1e-5f);
    }
  }
  // An unrotated transform gives the outside game's axes in engine terms.
  const WorldPlacement u = placement_from_transform(eng::Transform::from_xyz(1, 2, 3).to_matrix());
  EXPECT_EQ(u.origin, glm::vec3(1, 2, 3));
  // Forward is +x, left is -z and up is +y. This is the same change of axes that turns an outside
  // y into an engine -z in the motion test.
  EXPECT_NEAR(glm::distance(u.forward, glm::vec3(1, 0, 0)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(u.left, glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(u.up, glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
}

// Definitions against the particles they have alive at given times.
TEST(FxSimulation, ParticleCountsOverTime) {
  // The counts follow from birth times and lives. With one particle every 100 ms living 250 ms,
  // births fall at 0, 100, 200, 300 and 400. At 300 the first is gone and three live; at 500 only
  // those born at 300 and 400 remain, so two.
  struct Case {
    const char* what;
    FxDef def;
    bool endless;
    float density;
    // Each entry is one frame, so a gap between entries is one long step and not many small ones.
    // For the cap on living particles, 20 elements of at most 256 ask for 5120 and get 4096.
    std::vector<std::pair<double, std::size_t>> timeline;  // (ms, particles alive after that frame)
  } cases[] = {
      {"five at once, living a second", def_of("a", {}, {sprite(SpawnOneShot{{5, 0}}, 1000)}), false, 1.0f,
       {{0, 5}, {500, 5}, {1100, 0}}},
      {"one every 100 ms, five in all, 250 ms each",
       def_of("b", {sprite(SpawnLooping{100, 5}, 250)}, {}), false, 1.0f,
       {{0, 1}, {100, 2}, {200, 3}, {300, 3}, {400, 3}, {500, 2}, {700, 0}}},
      {"a looping count of 0 never emits", def_of("c", {sprite(SpawnLooping{100, 0}, 250)}, {}), false, 1.0f,
       {{0, 0}, {1000, 0}}},
      {"two stay two at low density", def_of("d", {}, {sprite(SpawnOneShot{{2, 0}}, 1000)}), false, 0.35f, {{0, 2}}},
      {"ten become four at low density", def_of("e", {}, {sprite(SpawnOneShot{{10, 0}}, 1000)}), false, 0.35f,
       {{0, 4}}},
      {"a million asked for, 256 given", def_of("f", {}, {sprite(SpawnOneShot{{1000000, 0}}, 1000)}), false, 1.0f,
       {{0, 256}}},
      {"no more than 4096 alive",
       def_of("g", {}, std::vector<ElemDef>(20, sprite(SpawnOneShot{{1000000, 1000000}}, 1000))), false, 1.0f,
       {{0, 4096}, {500, 4096}, {1100, 0}}},
      {"without a looping life, looping stops after ten seconds",
       def_of("h", {sprite(SpawnLooping{1000, 100}, 100)}, {}), false, 1.0f,
       {{0, 1}, {10000, 1}, {11000, 0}, {12000, 0}}},
      {"endless keeps emitting", def_of("i", {sprite(SpawnLooping{1000, 100}, 100)}, {}), true, 1.0f,
       {{0, 1}, {10000, 1}, {11000, 1}, {12000, 1}}},
      {"the looping life bounds emission", def_of("j", {sprite(SpawnLooping{1000, 100}, 100)}, {}, 2000), true, 1.0f,
       {{0, 1}, {2000, 1}, {3000, 0}}},
      {"medium density skips emissions 0 and 2", def_of("k", {sprite(SpawnLooping{100, 4}, 50)}, {}), false, 0.65f,
       {{0, 0}, {100, 1}, {200, 0}, {300, 1}, {400, 0}}},
  };
  // Each case gets a fresh Scene, so particles and caches do not carry over. The loop variable is
  // not const because its definition is moved into the scene.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    settings::Settings applied;
    applied.effect_density = c.density;
    // The density has to be in the world before the first frame, because one-shot counts are
    // settled when the effect spawns.
    s.world.insert_resource(applied);
    s.add(std::move(c.def));
    FxRequest r;
    // The name is read back from the stored definition, since c.def has been moved from by now.
    r.name = std::string(s.state().defs[0].name);
    // Endless lifts only the default ten-second stop. A definition with its own looping life still
    // ends: with 2000 ms it emits at 2000 and no longer at 3000.
    r.endless = c.endless;
    s.state().requests.push_back(r);
    for (const auto& [ms, count] : c.timeline) {
      s.at(ms);
      EXPECT_EQ(s.particles(), count) << "at " << ms << " ms";
    }
  }
}

TEST(FxSimulation, InstancesAreFreedWhenDoneAndSlotsReused) {
  Scene s;
  s.add(def_of("a", {}, {sprite(SpawnOneShot{{3, 0}}, 100)}));
  // An effect can legally spawn zero particles. Its instance must not stay alive waiting for
  // particles that never come.
  s.add(def_of("nothing", {}, {sprite(SpawnOneShot{{0, 0}}, 100)}));
  fx_queue_play(s.state(), "a", WorldPlacement{});
  fx_queue_play(s.state(), "nothing", WorldPlacement{});
  s.at(0);
  EXPECT_EQ(s.live_instances(), 1u);  // the one that spawned nothing is freed at once
  // The three particles live 100 ms, so at 200 ms the last user of the instance is gone and its
  // slot becomes free.
  s.at(200);
  EXPECT_EQ(s.live_instances(), 0u);
  fx_queue_play(s.state(), "a", WorldPlacement{});
  s.at(300);
  EXPECT_EQ(s.state().instances.size(), 2u);  // both slots reused, none added
}

TEST(FxSimulation, RequestsWaitForTheirTimeAndForACamera) {
  eng::World w;
  // This world is built by hand because Scene always spawns a camera.
  w.insert_resource(eng::Time{});
  w.insert_resource(FxState{});
  w.insert_resource(eng::physics::SpatialQuery{});
  fx_queue_play(w, "x", WorldPlacement{});
  fx_update(w);
  EXPECT_EQ(w.resource<FxState>().requests.size(), 1u);  // no camera: nothing advances

  Scene s;
  s.add(def_of("later", {}, {sprite(SpawnOneShot{{1, 0}}, 1000)}));
  FxRequest r;
  r.name = std::string("later");
  // The start lies between two frames, at 500 ms. At 100 the request must stay queued, and at 600
  // it must start.
  r.when = At{500};
  s.state().requests.push_back(r);
  s.at(100);
  EXPECT_EQ(s.particles(), 0u);
  EXPECT_EQ(s.state().requests.size(), 1u);
  s.at(600);
  ASSERT_EQ(s.particles(), 1u);
  // Birth is stamped with the requested 500 ms and not with the frame's 600, so the particle is
  // already 100 ms old when first seen. Late frames therefore do not shift an effect's timing.
  EXPECT_EQ(s.state().particles[0].spawn_ms, 500.0);
  EXPECT_EQ(s.state().instances[0].start_ms, 500.0);
}

TEST(FxSimulation, ChainsResolveEightGenerationsAFrame) {
  Scene s;
  // Effect n runs effect n + 1 through a runner element; the last one shows a sprite.
  constexpr int kChain = 12;
  for (int n = 0; n < kChain; ++n) {
    ElemDef runner;
    runner.kind = ElemKind::Runner;
    runner.spawn = SpawnOneShot{{1, 0}};
    FxDef d = def_of("chain" + std::to_string(n), {}, {runner});
    // The child is named by its index in defs. That works because the loop adds the definitions in
    // order to an empty scene, so definition n has id n.
    d.visuals = {{VisualEffect{static_cast<std::uint32_t>(n + 1)}}};
    // The last definition would point at index 12, which does not exist, so it is replaced by a
    // sprite. Its long life keeps it alive for the count at the second frame.
    if (n == kChain - 1) d = def_of(d.name, {}, {sprite(SpawnOneShot{{1, 0}}, 100000)});
    s.add(std::move(d));
  }
  fx_queue_play(s.state(), "chain0", WorldPlacement{});
  s.at(0);
  EXPECT_EQ(s.particles(), 0u);
  // Generations beyond the limit are put off to the next frame as requests and are not dropped.
  EXPECT_FALSE(s.state().requests.empty());
  s.at(10);
  EXPECT_EQ(s.particles(), 1u);
}

TEST(FxSimulation, EmittedEffectsByDistanceTravelledAndBoundedPerFrame) {
  struct Case {
    // At 25 inches moved, a spacing of 10 emits at 10 and 20 and keeps 5, 24 emits once and keeps
    // 1, and 30 emits nothing and keeps all 25. A spacing of 0.001 would ask for 25000 effects, so
    // the limit of 64 per frame applies.
    float emit_dist;       // inches
    std::size_t requests;  // queued in the frame the particle moves 25 inches
    float left;            // inches kept towards the next one
  } cases[] = {{10, 2, 5}, {24, 1, 1}, {30, 0, 25}, {0.001f, 64, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emit_dist);
    ElemDef e = sprite(SpawnOneShot{{1, 0}}, 100000, 0x2000000u);
    drelk::fx::VelocitySample v;
    v.world_velocity.base = {0.025f, 0.0f, 0.0f};  // 25 inches a second
    // Two equal samples make the velocity constant over the life: 0.025 inches per ms for 1000 ms
    // is 25 inches.
    e.vel_samples = {v, v};
    // This replaces the life given to sprite above. The particle is halfway through it at 1000 ms
    // and still alive for the check of emit_acc.
    e.life_span_msec = {2000, 0};
    e.effect_emitted = "trail/puff";
    e.emit_dist = {c.emit_dist, 0.0f};
    Scene s;
    s.add(def_of("mover", {}, {e}));
    fx_queue_play(s.state(), "mover", WorldPlacement{});
    // The first frame only gives the particle a starting position. The distance travelled is
    // measured from there in the second.
    s.at(0);
    s.at(1000);
    std::size_t emitted = 0;
    // Emitted effects wait in the request list for a later frame, which is why they can be counted
    // right after the frame that queued them.
    for (const auto& r : s.state().requests) emitted += std::get<std::string>(r.name) == "trail/puff";
    EXPECT_EQ(emitted, c.requests);
    ASSERT_EQ(s.particles(), 1u);
    // A negative left marks the case that hits the limit. There the exact rest is not fixed, but
    // it must be under one spacing, so the distance not served does not return as a burst in the
    // next frame.
    if (c.left >= 0) EXPECT_NEAR(s.state().particles[0].emit_acc, c.left, 0.05f);
    else EXPECT_LT(s.state().particles[0].emit_acc, c.emit_dist);
  }
}

TEST(FxMapEffects, PlacedEffectsPlayEndlesslyAfterTheirDelay) {
  eng::World w;
  FxState st;
  // Delays count from the state's current time and not from zero: 1000 + 500 gives the 1500
  // expected below.
  st.now_ms = 1000;
  w.insert_resource(std::move(st));
  mapfx::MapEffects placed;
  placed.effects = {{",,fx/smoke", eng::Transform::from_xyz(1, 2, 3), 500.0},
                    {"fx/fire", eng::Transform::from_xyz(0, 0, 0), -9000.0},
                    {",", eng::Transform{}, 0.0}};
  w.insert_resource(std::move(placed));
  fx_place_map_effects(w);
  // The placed list is removed once it is queued, so running the step again cannot start the same
  // endless effects twice.
  EXPECT_FALSE(w.has_resource<mapfx::MapEffects>());
  const auto& r = w.resource<FxState>().requests;
  // Three effects are placed but the one named "," has an empty name once its comma is cut, so two
  // requests remain.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(std::get<std::string>(r[0].name), "fx/smoke");
  EXPECT_EQ(std::get<At>(r[0].when).ms, 1500.0);
  EXPECT_EQ(std::get<WorldPlacement>(r[0].placement).origin, glm::vec3(1, 2, 3));
  EXPECT_TRUE(r[0].endless);
  EXPECT_EQ(std::get<At>(r[1].when).ms, 1000.0 - 4000.0);  // delays below -4000 ms count as -4000
}

TEST(FxSimulation, MotionFollowsVelocityAndGravity) {
  ElemDef e = sprite(SpawnOneShot{{1, 0}}, 1000, 0x2000000u);
  drelk::fx::VelocitySample v;
  v.world_velocity.base = {0.01f, 0.02f, 0.0f};  // inches per ms, outside axes
  e.vel_samples = {v, v};
  // A gravity of 1 stands for 800 inches per second squared, so after half a second the fall is
  // 0.5 * 800 * 0.25 = 100 inches.
  e.gravity = {1.0f, 0.0f};
  Scene s;
  s.add(def_of("fall", {}, {e}));
  fx_queue_play(s.state(), "fall", WorldPlacement{{1, 2, 3}});
  struct Step {
    double ms;
    glm::vec3 at;
  } steps[] = {
      {0, {1, 2, 3}},
      // 5 inches along x, 10 along the outside y (engine -z), and half of 800 in/s^2 for a quarter second squared down.
      {500, {1 + 5 * kInch, 2 - 0.5f * 800 * 0.25f * kInch, 3 - 10 * kInch}},
      {1000, {1 + 10 * kInch, 2 - 0.5f * 800 * 1.0f * kInch, 3 - 20 * kInch}},
  };
  for (const Step& st : steps) {
    s.at(st.ms);
    // The end of a life is exclusive: at 1000 ms the age equals the life and the particle is
    // already gone.
    ASSERT_EQ(s.particles(), st.ms < 1000 ? 1u : 0u);
    if (s.particles()) {
      // After a frame, prev holds the position the particle had in that frame. The pointer-like
      // access needs a living particle that has been through a frame, hence the count check before
      // it.
      const glm::vec3 p = *s.state().particles[0].prev;
      EXPECT_NEAR(glm::distance(p, st.at), 0.0f, 1e-4f) << st.ms;
    }
  }
  // The current velocity: the sampled world velocity in engine axes, inches per second, less gravity.
  const glm::vec3 vel = sample_velocity(e, {0, 0, 0}, 0.5f, WorldPlacement{}, 1.0f, 0.5f);
  // 0.01 inches per ms is 10 per second along x, and 0.02 along the outside y is -20 along the
  // engine's z. Half a second of gravity gives 800 * 0.5 = 400 downwards.
  EXPECT_NEAR(glm::distance(vel, glm::vec3(10, -400, -20)), 0.0f, 1e-3f);
}

TEST(FxSampling, ColourSizeAndAlphaCurves) {
  ElemDef e;
  drelk::fx::VisualSample a, b;
  a.base.size = {10, 0};
  a.base.color = a.amplitude.color = {255, 0, 0, 255};
  b.base.size = {30, 0};
  b.base.color = b.amplitude.color = {0, 0, 255, 0};
  e.vis_samples = {a, b};
  // The standard sRGB to linear curve. The colours are mixed as stored and converted afterwards:
  // red halfway from 255 to 0 is 0.5, which becomes about 0.214. Converting first and mixing then
  // would give 0.5 and fail. Alpha is not converted.
  auto srgb = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  struct Case {
    float t;
    // Width runs from 10 to 30 over the life, so 20 at half. A time of 2, past the end, holds the
    // last sample and does not extrapolate.
    float width, red, blue, alpha;
  } cases[] = {{0.0f, 10, 1, 0, 1}, {0.5f, 20, srgb(0.5f), srgb(0.5f), 0.5f}, {1.0f, 30, 0, 1, 0}, {2.0f, 30, 0, 1, 0}};
  for (const Case& c : cases) {
    const VisualSample v = sample_visual(e, 1234, c.t, 1000);
    EXPECT_NEAR(v.width, c.width, 1e-4f) << c.t;
    EXPECT_NEAR(v.height, c.width, 1e-4f) << c.t;  // height follows width without its flag
    EXPECT_NEAR(v.color.r, c.red, 1e-4f) << c.t;
    EXPECT_NEAR(v.color.b, c.blue, 1e-4f) << c.t;
    EXPECT_NEAR(v.alpha, c.alpha, 1e-4f) << c.t;
  }
  // One sample holds for the whole life.
  e.vis_samples = {a};
  EXPECT_EQ(sample_visual(e, 1, 0.9f, 1000).width, 10.0f);

  // The quads the runtime draws carry the sampled colour and size.
  Scene s;
  ElemDef sp = sprite(SpawnOneShot{{1, 0}}, 1000);
  sp.vis_samples = {a, b};
  s.add(def_of("fade", {}, {sp}));
  fx_queue_play(s.state(), "fade", WorldPlacement{});
  s.at(0);
  s.at(500);
  // The key is material, view and slot. At 500 of 1000 ms the sprite is at half its life, so the
  // values match the 0.5 case above.
  const auto& quads = s.state().frame_batches.at(batch_key(0, 0, 0));
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_NEAR(quads[0].colors[0].a, 0.5f, 1e-3f);
  // Sampled sizes are half sizes: 20 inches from the centre each way makes a side of 40.
  EXPECT_NEAR(glm::distance(quads[0].corners[0], quads[0].corners[1]), 2 * 20 * kInch, 1e-4f);
}

TEST(FxSampling, AtlasFramesAndQuadCorners) {
  ElemDef e;
  // Two column bits and two row bits give a 4 by 4 grid, so a cell is 0.25 wide. Frame 8 lies in
  // column 0 of row 2, at offset (0, 0.5), and frame 15 in the last cell, at (0.75, 0.75).
  e.atlas.entry_count = 16;
  e.atlas.col_index_bits = 2;
  e.atlas.row_index_bits = 2;
  struct Case {
    // Behavior 4 picks the frame by life, 0.5 * 16 = 8. The others go by age: 30 fps for 500 ms is
    // frame 15. At 600 ms, frame 18, behavior 8 holds the last frame, while behavior 0 starts
    // over, so 534 ms gives frame 16 and wraps to 0. With fps 0 the animation stands still.
    std::uint8_t behavior, fps, loop_count;
    float t, age;
    int frame;
  } cases[] = {{4, 0, 0, 0.5f, 0, 8}, {8, 30, 1, 0, 500, 15}, {8, 30, 1, 0, 600, 15}, {0, 30, 1, 0, 534, 0},
               {0, 30, 1, 0, 500, 15}, {0, 0, 0, 0.9f, 900, 0}};
  for (const Case& c : cases) {
    e.atlas.behavior = c.behavior;
    e.atlas.fps = c.fps;
    e.atlas.loop_count = c.loop_count;
    const AtlasFrame f = atlas_frame(e, 1, 0, c.t, c.age);
    EXPECT_EQ(f.size, glm::vec2(0.25f));
    EXPECT_EQ(f.offset, glm::vec2((c.frame % 4) * 0.25f, (c.frame / 4) * 0.25f)) << int(c.behavior) << " " << c.age;
  }
  const Quad q = build_quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1, 0, AtlasFrame{});
  // The corners go round the quad from low x and low y, up the left side and down the right. The
  // mesh's corner places and triangles depend on this order.
  const glm::vec3 want[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(glm::distance(q.corners[k], want[k] * kInch), 0.0f, 1e-7f) << k;
}

TEST(FxSimulation, AttachedEffectsFollowTheirEntityAndEndWithIt) {
  Scene s;
  ElemDef e = sprite(SpawnLooping{100, 1000}, 150, 0x80u);  // frame mode 2: moves with the placement
  s.add(def_of("follow", {e}, {}));
  const eng::Entity carrier = s.world.spawn(eng::GlobalTransform::from(eng::Transform::from_xyz(1, 2, 3)));
  fx_queue_play(s.state(), "follow", AttachedPlacement{carrier});
  s.at(0);
  ASSERT_EQ(s.particles(), 1u);
  // The default placement offset is zero, so the particle sits exactly on the carrier and an exact
  // comparison holds.
  EXPECT_EQ(*s.state().particles[0].prev, glm::vec3(1, 2, 3));
  *s.world.get_mut<eng::GlobalTransform>(carrier) = eng::GlobalTransform::from(eng::Transform::from_xyz(5, 2, 3));
  s.at(50);
  // The particle was born at the old place but moves with the carrier, since this element stays
  // relative to its placement after the spawn.
  EXPECT_EQ(*s.state().particles[0].prev, glm::vec3(5, 2, 3));
  s.at(100);
  // The particle born at 0 lives until 150 ms, so at 100 ms it overlaps the second one.
  EXPECT_EQ(s.particles(), 2u);
  // The element could go on emitting up to 1000 particles. Losing the carrier has to stop that,
  // while particles already alive may run out their 150 ms, which is over well before 400.
  s.world.despawn(carrier);
  s.at(200);
  s.at(400);
  EXPECT_EQ(s.particles(), 0u);
  EXPECT_EQ(s.live_instances(), 0u);
  // A request for an entity without a transform is dropped.
  fx_queue_play(s.state(), "follow", AttachedPlacement{carrier});
  s.at(500);
  EXPECT_EQ(s.live_instances(), 0u);
  EXPECT_TRUE(s.state().requests.empty());
}

TEST(FxBatches, OneBatchPerMaterialViewAndSlot) {
  Scene s;
  FxDef a = def_of("a", {}, {sprite(SpawnOneShot{{4, 0}}, 1000)});
  FxDef b = def_of("b", {}, {sprite(SpawnOneShot{{3, 0}}, 1000)});
  FxDef c = def_of("c", {}, {sprite(SpawnOneShot{{2, 0}}, 1000)});
  // The same kind of sprite with material 1, so it cannot share a batch with the other two
  // definitions.
  c.visuals = {{VisualMaterial{1}}};
  s.add(a);
  s.add(b);
  s.add(c);
  for (const char* n : {"a", "b", "c"}) fx_queue_play(s.state(), n, WorldPlacement{});
  fx_queue_play(s.state(), "a", WorldPlacement{}, 0, 3);  // view 0: the slot does not count
  fx_queue_play(s.state(), "a", WorldPlacement{}, 1, 0);
  fx_queue_play(s.state(), "a", WorldPlacement{}, 1, 2);
  s.at(0);
  std::map<unsigned, std::size_t> layers;
  std::size_t entities = 0;
  for (auto [e, layer] : s.world.query<const eng::RenderLayers>(eng::With<FxBatch>{})) {
    ++entities;
    // All 64 bits are walked and the whole map is compared, so a batch visible on an extra layer
    // would fail as well. The shifted one has to be 64 bits wide, because layers such as 34 do not
    // fit in 32.
    for (unsigned l = 0; l < 64; ++l)
      if (layer.mask & (1ull << l)) ++layers[l];
  }
  EXPECT_EQ(entities, 4u);  // material 0 and 1 for every camera, material 0 for slot 0's and slot 2's view
  EXPECT_EQ(layers, (std::map<unsigned, std::size_t>{{0, 2}, {1, 1}, {29, 1}}));
  // Both plays of "a" in view 0 and the one of "b" share this batch: 4 + 4 + 3 = 11 quads.
  EXPECT_EQ(s.state().frame_batches.at(batch_key(0, 0, 0)).size(), 11u);
  EXPECT_EQ(s.state().frame_batches.at(batch_key(1, 0, 0)).size(), 2u);
  EXPECT_EQ(fx_render_layer(2, 3), 34u);
}

TEST(FxBatches, QuadsMeshOrderPaddingAndCornerPlaces) {
  // Even without quads the mesh has room for 16: 64 positions and 16 * 6 = 96 indices. Sizes grow
  // in steps, so a batch that changes by a few quads keeps its buffer size.
  const eng::Mesh empty = quads_mesh({}, {}, glm::vec3(0));
  EXPECT_EQ(empty.positions.size(), 64u);
  EXPECT_EQ(empty.index_count(), 96u);
  std::vector<Quad> quads;
  for (float depth : {1.0f, 5.0f, 3.0f}) {
    Quad q = build_quad({depth, 0, 0}, {1, 0, 0}, {0, 1, 0}, 10, 20, 0, AtlasFrame{});
    q.depth = depth;
    quads.push_back(q);
  }
  // The second argument lists depth and quad index, and the mesh follows the order of that list:
  // the first four positions come from quad 1 and the next four from quad 2. Positions are stored
  // relative to the centre passed last, here (1, 0, 0), so the checks add 1 to x.
  const eng::Mesh m = quads_mesh(quads, {{5, 1}, {3, 2}, {1, 0}}, {1, 0, 0});
  EXPECT_EQ(m.positions.size(), 64u);
  EXPECT_NEAR(m.positions[0].x + 1, quads[1].corners[0].x, 1e-6f);
  EXPECT_NEAR(m.positions[4].x + 1, quads[2].corners[0].x, 1e-6f);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(std::abs(m.uv1[k].x), 1.0f, 1e-5f);
    EXPECT_NEAR(std::abs(m.uv1[k].y), 1.0f, 1e-5f);
  }
  // The half sizes are 10 and 20 inches, so the smaller, 10, is the radius.
  EXPECT_NEAR(m.tangents[0].w, 10 * kInch, 1e-6f);  // half the shorter side
  // One quad more than 16 must move the mesh to the next size, 32 quads, with the unused places
  // filled up.
  std::vector<Quad> many(17, quads[0]);
  std::vector<std::pair<float, std::uint32_t>> order;
  for (std::uint32_t i = 0; i < 17; ++i) order.emplace_back(0.0f, i);
  EXPECT_EQ(quads_mesh(many, order, glm::vec3(0)).positions.size(), 4u * 32u);
  // A quad whose corners coincide: ball radius 0, corner places 0.
  Quad point;
  const eng::Mesh p = quads_mesh({point}, {{0, 0}}, glm::vec3(0));
  EXPECT_EQ(p.tangents[0].w, 0.0f);
  // A size of zero must not be divided by: a NaN would fail this comparison.
  EXPECT_EQ(p.uv1[0], glm::vec2(0.0f));
}

TEST(FxBatches, SortedBackToFrontAndEmptiedOnce) {
  Scene s;
  s.add(def_of("a", {}, {sprite(SpawnOneShot{{1, 0}}, 100)}));
  // The three z values 0, -5 and 4 add up to -1, so their mean is -1/3. Mesh positions are
  // relative to the batch's transform, so the two have to agree on this centre.
  fx_queue_play(s.state(), "a", WorldPlacement{{0, 0, 0}});
  fx_queue_play(s.state(), "a", WorldPlacement{{0, 0, -5}});
  fx_queue_play(s.state(), "a", WorldPlacement{{0, 0, 4}});
  s.at(0);
  const Batch& b = s.state().batches.at(batch_key(0, 0, 0));
  EXPECT_FALSE(b.emptied);
  const auto* tf = s.world.get<eng::Transform>(b.entity);
  ASSERT_TRUE(tf);
  EXPECT_NEAR(tf->translation.z, -1.0f / 3.0f, 1e-5f);  // centred on the quads' mean
  s.at(200);
  // The batch keeps its entry after its last quad is gone and is only marked emptied, so later
  // frames can tell that its mesh has already been cleared.
  EXPECT_TRUE(s.state().batches.at(batch_key(0, 0, 0)).emptied);
}

// A zone holding one effect definition, as the zone reader gives it.
content::Content content_with_effect(const char* name) {
  using namespace testing::drelk;
  GenStruct elem("FxElemDef");
  elem.u8("elemType", 0).i32("spawn::looping::intervalMsec", 2).i32("spawn::looping::count", 0)
      .i32("lifeSpanMsec::base", 500);
  GenStruct fxdef("FxEffectDef");
  fxdef.text("name", name).i32("elemDefCountOneShot", 1).point("elemDefs", GenData::of_structs({elem}));
  ZoneWriter w;
  w.asset_list({{25}});
  // The type number 25 must match the one in the asset list, as the reader uses the list to know
  // what follows.
  write_generic_asset(w, {25, fxdef});
  auto zone = ::drelk::drelk_read_zone(w.image());
  // A failed read is reported but the function goes on, since an ASSERT cannot be used in a
  // function that returns a value. The content then simply holds no zones.
  EXPECT_TRUE(zone);
  content::Content c;
  auto zones = std::make_shared<std::vector<::drelk::Zone>>();
  if (zone) zones->push_back(std::move(*zone));
  c.zones = zones;
  return c;
}

TEST(FxDefinitions, LookupByNameFromTheZonesWithOneWarningPerMissingName) {
  // The capture has to exist before the first frame, so that it sees the warning.
  eng::log::Capture log;
  Scene s;
  s.world.insert_resource(content_with_effect("impacts/small_glass"));
  fx_queue_play(s.state(), ",,impacts/small_glass", WorldPlacement{});
  fx_queue_play(s.state(), "impacts/none_such", WorldPlacement{});
  s.at(0);
  // The second play of the missing name, in a later frame, is what shows that the warning is not
  // repeated.
  fx_queue_play(s.state(), "impacts/none_such", WorldPlacement{});
  s.at(10);
  const FxState& st = s.world.resource<FxState>();
  ASSERT_EQ(st.defs.size(), 1u);
  EXPECT_EQ(st.defs[0].name, "impacts/small_glass");
  EXPECT_EQ(st.defs[0].one_shot_count, 1u);
  // The key has no leading commas, so plays of the name with and without them share one entry.
  EXPECT_EQ(st.def_cache.at("impacts/small_glass"), 0u);
  // A failed lookup is cached as an empty value. That keeps later plays from searching the zones
  // and from warning again.
  EXPECT_EQ(st.def_cache.at("impacts/none_such"), std::nullopt);
  std::size_t warnings = 0;
  for (const std::string& l : log.lines()) warnings += l.find("effect impacts/none_such not found") != std::string::npos;
  EXPECT_EQ(warnings, 1u);
  // Its element has no usable material, so it spawns nothing and the instance ends at once.
  EXPECT_EQ(s.live_instances(), 0u);
  // A new match starts with empty caches.
  fx_reset_state(s.world);
  EXPECT_TRUE(s.world.resource<FxState>().def_cache.empty());
}

TEST(FxSounds, HandedToTheAudioInQueueOrder) {
  eng::World w;
  w.insert_resource(FxState{});
  w.insert_resource(audio::Sfx{});
  w.resource_mut<FxState>().sounds = {{"shell_eject_rifle", {1, 0, 0}}, {"shell_eject_pistol", {2, 0, 0}}};
  fx_play_sounds(w);
  // The queue is emptied as it is handed over, otherwise the next frame would play the same sounds
  // again.
  EXPECT_TRUE(w.resource<FxState>().sounds.empty());
  const auto& req = w.resource<audio::Sfx>().requests;
  ASSERT_EQ(req.size(), 2u);
  EXPECT_EQ(req[0].name, "shell_eject_rifle");
  EXPECT_EQ(req[1].position, glm::vec3(2, 0, 0));
}


// The hand-over of effect sounds declares its write of the audio's sound
// queue, so the order checks see it beside the queue's other writers.
TEST(FxSounds, TheHandOverDeclaresItsWriteOfTheSoundQueue) {
  eng::App app;
  // A fixed step makes each update advance by 100 ms, however fast the test runs.
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  // These messages are registered here by hand, as the plugins of weapons and combat are not added
  // to this app.
  app.add_message<weapons::ShotFired>();
  app.add_message<combat::Killed>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin<FxPlugin>();
  app.add_plugin<audio::SfxPlugin>();
  app.update();  // the match starts: a fresh effects state
  // The sound goes in after the first update, because the start of the match replaces the effects
  // state and would discard it.
  app.world().resource_mut<FxState>().sounds = {{"shell_eject_rifle", {1, 0, 0}}};
  app.world().set_access_recording(true);
  app.update();
  app.world().set_access_recording(false);
  // The hand-over must really have run while recording was on. Without this check an update that
  // never touched the sound queue would also report no undeclared access.
  ASSERT_EQ(app.world().resource<audio::Sfx>().requests.size(), 1u);
  const eng::TypeId checked[] = {eng::type_id<audio::Sfx>()};
  // Descriptions are gathered into one string, so a failure lists every undeclared access at once.
  std::string undeclared;
  for (const eng::UndeclaredAccess& a : app.world().schedules().undeclared_access(checked))
    undeclared += "\n  " + a.describe();
  EXPECT_TRUE(undeclared.empty()) << undeclared;
}


// An element material draws with the state words of the entry its emissive
// technique names, else its unlit one's, else the table's first; its blend
// is additive for ONE, SRCALPHA or INVDESTCOLOR onto ONE.
TEST(FxDefinitions, ElementMaterialsTakeTheStateWordsOfTheirTechnique) {
  using Words = std::pair<std::uint32_t, std::uint32_t>;
  struct Case {
    const char* what;
    std::uint8_t emissive, unlit;
    std::vector<Words> table;
    Words words;
  } cases[] = {
      {"the emissive technique's entry", 1, 2, {{0x10, 0xA}, {0x22, 0xB}, {0x25, 0xC}}, {0x22, 0xB}},
      {"else the unlit one's", 255, 2, {{0x10, 0xA}, {0x22, 0xB}, {0x25, 0xC}}, {0x25, 0xC}},
      {"an entry beyond the table names none", 7, 255, {{0x10, 0xA}, {0x22, 0xB}}, {0x10, 0xA}},
      {"no table", 0, 0, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drelk::MaterialAsset m;
    // 255 means that a technique names no entry. Filling the whole array first leaves just the two
    // techniques set below able to choose one.
    m.state_bits_entry.fill(255);
    m.state_bits_entry[5] = c.emissive;
    m.state_bits_entry[4] = c.unlit;
    m.state_bits = c.table;
    EXPECT_EQ(effect_state_words(m), c.words);
  }
  struct Blend {
    // Both hex digits of the word matter: 0x21 shares its high digit with the additive 0x22, and
    // 0x65 its low digit with the additive 0x25, yet neither is additive.
    std::uint32_t word;
    bool additive;
  } blends[] = {{0x22, true}, {0x25, true}, {0x2A, true}, {0x65, false}, {0x21, false}, {0x55, false}};
  for (const Blend& b : blends) EXPECT_EQ(effect_blend_additive(b.word), b.additive) << std::hex << b.word;
}

}  // namespace
}  // namespace fx
