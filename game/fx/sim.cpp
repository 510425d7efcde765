// The effect simulation: requests become instances, instances emit their
// elements, particles advance and the frame's quads reach the batches.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_access.hpp>

#include "base/env.hpp"
#include "engine/core/diagnostics.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio.hpp"
#include "game/content/content.hpp"
#include "game/dev/timing.hpp"
#include "game/fx/runtime.hpp"
#include "game/fx/tunables.hpp"
#include "game/mapfx/mapfx.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/tune/map_look.hpp"
#include "game/tune/store.hpp"

namespace fx {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A looping life of 1 ms or more in the definition wins even for an endless instance. Without one,
// an endless instance has no horizon and the others stop emitting 10000 ms after their start.
double horizon_of(const FxDef& def, bool endless) {
  if (def.looping_life_msec >= 1) return def.looping_life_msec;
  return endless ? std::numeric_limits<double>::infinity() : 10000.0;
}

float density(const eng::World& world) {
  const float d = settings::settings_of(world).effect_density;
  return std::isfinite(d) ? d : 1.0f;
}

// Each counter pairs an element index with the number of its next emission, and emission n falls
// due at start_ms + n * interval. Everything due goes out in one call with its own due time, so a
// long frame catches up. With a start of 1000, an interval of 200 and a count of 5, a call at 1450
// emits n = 0, 1 and 2 and leaves the counter at 3.
void fx_emit_looping(FxState& state, std::uint32_t slot, float d) {
  FxInstance& inst = state.instances[slot];
  if (!inst.counters) return;
  const FxDef& def = state.defs[inst.def];
  const double h = horizon_of(def, inst.endless);
  struct Emission {
    std::uint16_t elem;
    double ms;
    std::uint32_t n;
  };
  std::vector<Emission> out;
  for (auto& [elem, n] : *inst.counters) {
    if (elem >= def.elems.size()) continue;
    const auto* l = std::get_if<drelk::fx::SpawnLooping>(&def.elems[elem].spawn);
    if (!l) continue;
    const double interval = std::max(l->interval_msec, 1);
    const std::uint32_t count = static_cast<std::uint32_t>(std::max(l->count, 0));
    while (n < count && n * interval <= h && inst.start_ms + n * interval <= state.now_ms) {
      out.push_back({elem, inst.start_ms + n * interval, n});
      ++n;
    }
  }
  const WorldPlacement placement = inst.placement;
  // The counter has already moved past an emission that the density setting drops, so thinning
  // does not shift the times or numbers of the rest.
  for (const Emission& e : out)
    if (density_keeps(d, e.n)) spawn_element(state, slot, e.elem, placement, e.ms, static_cast<std::uint16_t>(e.n));
}

// Frees a slot that has no live particles and no emissions left. Counters without a value mark a
// free slot, so a second call returns early and can't push the slot to free_slots twice; an empty
// list means a slot in use with nothing more to emit.
void fx_try_retire(FxState& state, std::uint32_t slot) {
  if (slot >= state.instances.size()) return;
  FxInstance& inst = state.instances[slot];
  if (!inst.counters || inst.live != 0) return;
  const FxDef& def = state.defs[inst.def];
  const double h = horizon_of(def, inst.endless);
  for (const auto& [elem, n] : *inst.counters) {
    if (elem >= def.elems.size()) continue;
    const auto* l = std::get_if<drelk::fx::SpawnLooping>(&def.elems[elem].spawn);
    if (!l) continue;
    const double interval = std::max(l->interval_msec, 1);
    // The same limits as in fx_emit_looping but without the clock, so an emission still to come
    // keeps the slot.
    if (n < static_cast<std::uint32_t>(std::max(l->count, 0)) && n * interval <= h) return;
  }
  inst.counters.reset();
  inst.follow.reset();
  state.free_slots.push_back(slot);
}

std::optional<glm::mat4> global_of(const eng::World& world, eng::Entity e) {
  if (!world.is_alive(e)) return std::nullopt;
  if (const auto* g = world.get<eng::GlobalTransform>(e)) return g->matrix;
  return std::nullopt;
}

// One pass over the queue; true when it created an instance.
bool request_pass(FxState& state, eng::World& world, content::Content* content, const FxAssets& assets) {
  // The queue is moved out because spawn_element can push runner requests onto state.requests
  // while this loop runs; those wait for the next pass.
  std::vector<FxRequest> queue = std::exchange(state.requests, {});
  bool created = false;
  const float d = density(world);
  for (FxRequest& r : queue) {
    const double when = std::holds_alternative<At>(r.when) ? std::get<At>(r.when).ms : state.now_ms;
    // A request dated ahead goes back into the queue and does not count as created.
    if (when > state.now_ms) {
      state.requests.push_back(std::move(r));
      continue;
    }
    std::optional<std::uint32_t> def;
    if (const auto* id = std::get_if<std::uint32_t>(&r.name)) def = *id < state.defs.size() ? std::optional(*id) : std::nullopt;
    else def = fx_def_lookup(state, content, assets, std::get<std::string>(r.name));
    if (!def) continue;
    WorldPlacement placement;
    std::optional<eng::Entity> follow;
    // An attached request reads its entity's transform now, not when it was queued, and is dropped
    // if the entity is dead or has no global transform.
    if (const auto* a = std::get_if<AttachedPlacement>(&r.placement)) {
      const auto m = global_of(world, a->entity);
      if (!m) continue;
      placement = placement_from_transform(*m);
      follow = a->entity;
    } else {
      placement = std::get<WorldPlacement>(r.placement);
    }
    state.seed_counter += 0x9E3779B9u;
    FxInstance inst;
    const FxDef& fd = state.defs[*def];
    inst.counters.emplace();
    // Looping elements come first in elems and one-shot ones follow. With looping_count 2 and
    // one_shot_count 3, indices 0 and 1 get counters and 2, 3 and 4 burst below; both bounds are
    // clamped to the elements that exist.
    const std::size_t looping = std::min<std::size_t>(fd.looping_count, fd.elems.size());
    for (std::size_t i = 0; i < looping; ++i) inst.counters->emplace_back(static_cast<std::uint16_t>(i), 0u);
    inst.follow = follow;
    inst.placement = placement;
    // The due time rather than the current one, so a request handled late still emits on its own
    // schedule.
    inst.start_ms = when;
    inst.def = *def;
    inst.tint = r.tint;
    inst.scale = r.scale;
    inst.view = r.view;
    inst.slot = r.slot;
    inst.endless = r.endless;
    const std::uint32_t seed = state.seed_counter;
    std::uint32_t slot;
    if (!state.free_slots.empty()) {
      slot = state.free_slots.back();
      state.free_slots.pop_back();
      state.instances[slot] = std::move(inst);
    } else {
      slot = static_cast<std::uint32_t>(state.instances.size());
      state.instances.push_back(std::move(inst));
    }
    created = true;
    // One draw serves all one-shot elements of the instance, from the seed taken before
    // spawn_element moves the counter on.
    const float u = hash01(seed);
    const std::size_t one_end = std::min<std::size_t>(looping + fd.one_shot_count, fd.elems.size());
    for (std::size_t i = looping; i < one_end; ++i) {
      const std::int64_t count = one_shot_count(state.defs[*def].elems[i], u, d);
      for (std::int64_t k = 0; k < count; ++k)
        spawn_element(state, slot, static_cast<std::uint16_t>(i), placement, when, static_cast<std::uint16_t>(k));
    }
    // Looping emissions already due go out at once. An instance that then has no particles and
    // nothing more to emit, such as one made of runners alone, gives its slot back.
    fx_emit_looping(state, slot, d);
    fx_try_retire(state, slot);
  }
  return created;
}

// Spawns one entity with a shared empty quad mesh and effect material on each of nine layer
// choices: one for (0, 0) and four each for 1 and 2. The flag is set before the asset checks, so a
// call that finds no stores is not repeated.
void warm_up(FxState& state, eng::World& world, const FxAssets& assets) {
  state.warmed_up = true;
  if (!assets.fx_materials || !assets.meshes) return;
  auto material = assets.fx_materials->add(fx_custom_material(FxMaterial{}));
  auto mesh = assets.meshes->add(quads_mesh({}, {}, glm::vec3(0.0f)));
  std::vector<unsigned> layers = {fx_render_layer(0, 0)};
  for (std::uint8_t s = 0; s < 4; ++s) {
    layers.push_back(fx_render_layer(1, s));
    layers.push_back(fx_render_layer(2, s));
  }
  for (unsigned layer : layers)
    world.spawn(eng::Name{"fx warm-up"}, eng::Mesh3d{mesh}, eng::CustomMaterial3d{material}, eng::Transform{},
                eng::GlobalTransform{}, eng::Visibility::Inherited, eng::NoFrustumCulling{}, eng::NotShadowCaster{},
                eng::RenderLayers::layer(layer), eng::DespawnOnExit{GameState::InGame});
}

// Loads the listed effects and makes their batches without creating instances. The walk follows
// effect visuals into child effects, which take the listed entry's view and slot, and visited
// stops effects that refer to each other from looping forever.
void preload(FxState& state, eng::World& world, content::Content* content, const FxAssets& assets) {
  std::vector<PreloadEntry> list = std::exchange(state.preload, {});
  if (list.empty()) return;
  const auto start = Clock::now();
  for (const PreloadEntry& p : list) {
    const auto id = fx_def_lookup(state, content, assets, p.name);
    if (!id) continue;
    std::vector<std::uint32_t> stack = {*id}, visited;
    while (!stack.empty()) {
      const std::uint32_t d = stack.back();
      stack.pop_back();
      if (std::find(visited.begin(), visited.end(), d) != visited.end()) continue;
      visited.push_back(d);
      for (const auto& list_of : state.defs[d].visuals)
        for (const ElemVisual& v : list_of) {
          if (const auto* m = std::get_if<VisualMaterial>(&v)) fx_batch_for(state, world, assets, batch_key(m->index, p.view, p.slot));
          else if (const auto* e = std::get_if<VisualEffect>(&v))
            if (std::find(visited.begin(), visited.end(), e->def) == visited.end()) stack.push_back(e->def);
        }
    }
  }
  eng::log::debug("fx: {} effects preloaded in {} ms", list.size(), seconds_since(start) * 1000.0);
}

}  // namespace

// The environment variable overrides the tuning store: the text 0 turns the showcase off and other
// text turns it on. Without it, a preset in force and a tunable above 0.5 are both needed.
bool fx_showcase_on(const eng::World& world) {
  if (const auto v = base::env_text("TARNWICK_FXSHOWCASE")) return *v != "0";
  return tune::preset_in_force(world) && tune::get(tunable::kFxShowcase) > 0.5f;
}

// Drops the matrix's scale and maps local +X to forward, -Z to left and +Y to up, so the identity
// gives (1, 0, 0), (0, 0, -1) and (0, 1, 0).
WorldPlacement placement_from_transform(const glm::mat4& m) {
  glm::vec3 c0 = glm::vec3(m[0]), c1 = glm::vec3(m[1]), c2 = glm::vec3(m[2]);
  auto unit = [](glm::vec3 v) {
    const float l = glm::length(v);
    return l > 0.0f ? v / l : v;
  };
  c0 = unit(c0);
  c1 = unit(c1);
  c2 = unit(c2);
  // quat_cast needs a proper rotation, so a mirrored basis has its X axis flipped. A scale of (-2,
  // 1, 1) gives c0 = (-1, 0, 0), which the flip turns back to (1, 0, 0).
  if (glm::dot(glm::cross(c0, c1), c2) < 0.0f) c0 = -c0;
  const glm::quat q = glm::normalize(glm::quat_cast(glm::mat3(c0, c1, c2)));
  return {glm::vec3(m[3]), q * glm::vec3(1, 0, 0), q * glm::vec3(0, 0, -1), q * glm::vec3(0, 1, 0)};
}

void fx_queue_play(FxState& state, std::string_view name, const FxPlacement& placement, std::uint8_t view,
                   std::uint8_t slot) {
  name = trim_commas(name);
  if (name.empty()) return;
  FxRequest r;
  r.name = std::string(name);
  r.placement = placement;
  r.view = view;
  r.slot = slot;
  state.requests.push_back(std::move(r));
}

void fx_queue_play(eng::World& world, std::string_view name, const FxPlacement& placement, std::uint8_t view,
                   std::uint8_t slot) {
  if (auto* state = world.try_resource_mut<FxState>()) fx_queue_play(*state, name, placement, view, slot);
}

void fx_take_play_requests(eng::World& world) {
  auto* requests = world.try_resource_mut<PlayRequests>();
  if (!requests || requests->plays.empty()) return;
  const std::vector<PlayRequest> plays = std::exchange(requests->plays, {});
  for (const PlayRequest& p : plays) fx_queue_play(world, p.name, p.placement, p.view, p.slot);
}

FxAssets fx_assets(eng::World& world) {
  return {world.try_resource_mut<eng::Assets<eng::Mesh>>(),
          world.try_resource_mut<eng::Assets<eng::CustomMaterial>>(),
          world.try_resource_mut<eng::Assets<eng::StandardMaterial>>(),
          world.try_resource_mut<eng::Assets<eng::Image>>(),
          world.try_resource_mut<eng::Assets<eng::StorageBuffer>>(),
          models::asset_records_of(world)};
}

// Replaces the whole state, so slots and definition indices held from before no longer mean
// anything.
void fx_reset_state(eng::World& world) {
  world.insert_resource(FxState{});
  // What was asked for in the last match plays in none.
  if (auto* requests = world.try_resource_mut<PlayRequests>()) requests->plays.clear();
}

// Sounds are moved out before playing so that none repeats on the next call.
void fx_play_sounds(eng::World& world) {
  auto* state = world.try_resource_mut<FxState>();
  if (!state || state->sounds.empty()) return;
  std::vector<FxSound> sounds = std::exchange(state->sounds, {});
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const FxSound& s : sounds) sfx.play(s.alias, s.position);
}

// Waits until both resources exist, then removes MapEffects so the same placements are not queued
// again.
void fx_place_map_effects(eng::World& world) {
  auto* state = world.try_resource_mut<FxState>();
  auto* placed = world.try_resource_mut<mapfx::MapEffects>();
  if (!state || !placed) return;
  for (const mapfx::PlacedEffect& e : placed->effects) {
    const std::string_view name = trim_commas(e.name);
    if (name.empty()) continue;
    FxRequest r;
    // A negative delay starts an effect in the past, by 4000 ms at most, and it catches up when
    // created. At 10000 a delay of -6000 gives a start of 6000, so an element with a 500 ms
    // interval already has n = 0 to 8 due, if its count allows.
    r.when = At{state->now_ms + std::max(e.delay_ms, -4000.0)};
    r.name = std::string(name);
    r.placement = placement_from_transform(e.transform.to_matrix());
    r.endless = true;
    state->requests.push_back(std::move(r));
  }
  world.remove_resource<mapfx::MapEffects>();
}

// Runs a frame in a fixed order: camera and clock, requests, looping emission, particles,
// retirement, trails, lighting, then meshes. Without a main camera it returns before the clock
// moves, and queued requests stay queued.
void fx_update(eng::World& world) {
  const dev::TimingProbe probe("effects");
  const auto started = Clock::now();
  if (!world.has_resource<FxState>()) return;
  std::optional<glm::mat4> cam;
  for (auto [e, g] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    cam = g.matrix;
    break;
  }
  if (!cam) return;
  FxState& state = world.resource_mut<FxState>();
  state.showcase = fx_showcase_on(world);
  state.now_ms = world.resource<eng::Time>().elapsed_secs_f64() * 1000.0;
  state.camera.valid = true;
  state.camera.position = glm::vec3((*cam)[3]);
  auto unit = [](glm::vec3 v, glm::vec3 fallback) {
    const float l = glm::length(v);
    return l > 1e-12f ? v / l : fallback;
  };
  state.camera.forward = unit(-glm::vec3((*cam)[2]), {0, 0, -1});
  state.camera.right = unit(glm::vec3((*cam)[0]), {1, 0, 0});
  state.camera.up = unit(glm::vec3((*cam)[1]), {0, 1, 0});
  const FxAssets assets = fx_assets(world);
  content::Content* content = world.try_resource_mut<content::Content>();
  if (!state.warmed_up) warm_up(state, world, assets);
  preload(state, world, content, assets);
  // A runner element queues its child effect for the next pass: pass 0 makes the parent, pass 1
  // the child. A pass that creates nothing ends the loop, and the limit of eight bounds effects
  // that spawn each other.
  for (int pass = 0; pass < 8 && !state.requests.empty(); ++pass)
    if (!request_pass(state, world, content, assets)) break;

  for (std::uint32_t slot = 0; slot < state.instances.size(); ++slot) {
    FxInstance& inst = state.instances[slot];
    if (!inst.counters) continue;
    if (inst.follow) {
      if (const auto m = global_of(world, *inst.follow)) inst.placement = placement_from_transform(*m);
      else {
        // The followed entity is gone. Clearing the list stops emission but keeps the slot
        // occupied for particles that still refer to it.
        inst.follow.reset();
        inst.counters->clear();
      }
    }
    // Instances made this frame come through here again, but their counters have moved on, so
    // nothing is emitted twice. Runner requests raised here wait for the next frame.
    if (!inst.counters->empty()) fx_emit_looping(state, slot, density(world));
  }

  state.frame_batches.clear();
  state.frame_lights.clear();
  UpdateContext ctx;
  ctx.spatial = &world.resource<eng::physics::SpatialQuery>();
  ctx.world = &world;
  ctx.showcase = state.showcase;
  // The list is moved out so that a particle added to state.particles during the update can't
  // reallocate the vector being walked.
  std::vector<FxParticle> particles = std::exchange(state.particles, {});
  std::size_t kept = 0;
  // Survivors slide down over the dead and keep their order, which spawn_element relies on when it
  // searches backwards for the latest particle of a trail.
  for (std::size_t i = 0; i < particles.size(); ++i)
    if (update_particle(state, ctx, particles[i])) {
      if (kept != i) particles[kept] = std::move(particles[i]);
      ++kept;
    }
  particles.resize(kept);
  // Particles spawned during the update (none today) go after the old ones.
  for (auto& p : state.particles) particles.push_back(std::move(p));
  state.particles = std::move(particles);
  // Deaths are settled after the whole list has been updated, so a slot is not freed while its
  // particles are still being visited.
  for (std::uint32_t slot : ctx.deaths) {
    if (slot >= state.instances.size()) continue;
    if (state.instances[slot].live > 0) --state.instances[slot].live;
    fx_try_retire(state, slot);
  }
  build_trails(state, ctx.trails);
  state.perf_clouds += ctx.clouds_seconds;

  const auto lighting_start = Clock::now();
  add_muzzle_lights(state, ctx.showcase);
  light_sprites(state, world, ctx.showcase);
  const double lighting = seconds_since(lighting_start);
  state.perf_lighting += lighting;
  state.log_lighting += lighting;

  const auto meshes_start = Clock::now();
  update_batches(state, world, assets);
  const double meshes = seconds_since(meshes_start);
  state.perf_meshes += meshes;
  state.log_meshes += meshes;

  place_effect_lights(state, world, ctx.showcase);
  place_marks(state, world, content, assets);

  const double total = seconds_since(started);
  state.perf_total += total;
  state.log_total += total;
  state.log_clouds += ctx.clouds_seconds;
  ++state.log_frames;
  // Averages cover 300 frames. The log_ totals are kept apart because fx_test_log resets them on
  // its own schedule.
  if (++state.perf_frames > 299) {
    static const bool perf = base::env_present("TARNWICK_PERF");
    if (perf) {
      std::size_t quads = 0;
      for (const auto& [k, q] : state.frame_batches) quads += q.size();
      const double f = state.perf_frames;
      eng::log::info("perf: fx {:.3f} ms a frame (clouds {:.3f}, lighting {:.3f}, meshes {:.3f}); {} particles, {} quads",
                     state.perf_total * 1000.0 / f, state.perf_clouds * 1000.0 / f, state.perf_lighting * 1000.0 / f,
                     state.perf_meshes * 1000.0 / f, state.particles.size(), quads);
    }
    state.perf_total = state.perf_clouds = state.perf_lighting = state.perf_meshes = 0;
    state.perf_frames = 0;
  }
}

// Prints at most once every two seconds, with times averaged over the frames since the last print.
void fx_test_log(eng::World& world) {
  auto* sp = world.try_resource_mut<FxState>();
  if (!sp) return;
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  double& last = world.local<double>();
  if (now - last < 2.0) return;
  last = now;
  FxState& st = *sp;
  const double frames = std::max<double>(st.log_frames, 1);
  std::size_t models = world.query<const FxModel>().count(), playing = 0, drawing = 0;
  for (const auto& i : st.instances) playing += i.counters.has_value();
  for (const auto& [k, b] : st.batches) drawing += !b.emptied;
  double fps = 0;
  if (const auto* d = world.try_resource<eng::FrameTimeDiagnostics>()) fps = d->fps.smoothed.value_or(0.0);
  eng::log::info("fx: {} particles ({} models), {} effects playing, {} effects and {} materials loaded, {}/{} batches "
                 "drawing, {} marks, {:.2f} ms a frame, {:.0f} fps",
                 st.particles.size(), models, playing, st.defs.size(), st.elem_materials.size(), drawing,
                 st.batches.size(), st.mark_order.size(), st.log_total * 1000.0 / frames, fps);
  eng::log::info("fx: of that, lighting {:.2f} ms, meshes {:.2f} ms, cloud specks {:.2f} ms a frame",
                 st.log_lighting * 1000.0 / frames, st.log_meshes * 1000.0 / frames, st.log_clouds * 1000.0 / frames);
  st.log_total = st.log_clouds = st.log_lighting = st.log_meshes = 0;
  st.log_frames = 0;
}

}  // namespace fx
