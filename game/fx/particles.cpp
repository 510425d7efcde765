// The particle update: age, position, trail emission, world collision,
// fades, and the particle's output (sprite quads, model entities).
#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "game/collision/layers.hpp"
#include "game/fx/tunables.hpp"
#include "game/state/game_state.hpp"
#include "engine/core/transform.hpp"
#include "game/fx/runtime.hpp"
#include "game/tune/store.hpp"

namespace fx {
namespace {

using drelk::fx::ElemKind;

constexpr std::uint32_t kWorldMask = collision::kMaskWorld;

// None for a vector too short to have a direction; the negated comparison also catches NaN.
// Callers choose what to do then: use up, or skip the quad.
std::optional<glm::vec3> normalized(glm::vec3 v) {
  const float l = glm::length(v);
  if (!(l > 1e-12f) || !std::isfinite(l)) return std::nullopt;
  return v / l;
}

// Full up to the base, then a straight fall to 0 over the amplitude: base 100, amplitude 50 and d
// 120 give 0.6. With amplitude 0 the middle branch cannot be reached, so nothing is divided by
// zero.
float fade_ramp(const drelk::fx::FloatRange& r, float d) {
  if (d < r.base) return 1.0f;
  if (d < r.base + r.amplitude) return 1.0f - (d - r.base) / r.amplitude;
  return 0.0f;
}

// Call this once, as the particle is dropped: rest stays as it was, so a second call would lower
// model_particles again.
void despawn_models(FxState& state, UpdateContext& ctx, FxParticle& p) {
  if (p.rest == Rest::NoModel) return;
  if (state.model_particles > 0) --state.model_particles;
  if (ctx.world)
    for (eng::Entity e : p.models) ctx.world->commands().despawn(e);
  p.models.clear();
}

// Casts one ray per particle and keeps the answer, so a case that slides on keeps the height found
// first. A miss is kept as minus infinity, which no position is below, so the case just goes on
// falling.
float ground_below(const UpdateContext& ctx, FxParticle& p, glm::vec3 pos) {
  if (p.ground) return *p.ground;
  float h = -std::numeric_limits<float>::infinity();
  if (ctx.spatial)
    if (auto hit = ctx.spatial->cast_ray({pos, {0, -1, 0}, 6.5024f}, eng::physics::QueryFilter::layers(kWorldMask)))
      h = pos.y - hit->distance;
  p.ground = h;
  return h;
}

// The vector's length is the angle in radians and its direction the axis. A zero vector has no
// axis and gives the identity instead of a division by zero.
glm::quat quat_from_rotation_vector(glm::vec3 v) {
  const float a = glm::length(v);
  if (!(a > 0.0f)) return glm::quat(1, 0, 0, 0);
  return glm::angleAxis(a, v / a);
}

void push_quad(FxState& state, const FxInstance& inst, std::uint16_t material, Quad q, const VisualSample& vs) {
  const glm::vec4 colour(vs.color, vs.alpha);
  q.colors = {colour, colour, colour, colour};
  const glm::vec3 centre = (q.corners[0] + q.corners[2]) * 0.5f;
  // Distance along the view direction, not straight to the camera, measured at the quad's centre,
  // which is the midpoint of two opposite corners.
  q.depth = glm::dot(centre - state.camera.position, state.camera.forward);
  q.lit = inst.endless;
  state.frame_batches[batch_key(material, inst.view, inst.slot)].push_back(q);
}

// Along its path a particle emits its trail effect every emit distance, and
// a colliding one stops at the first world hit with its impact effect.
void travel_effects(FxState& state, UpdateContext& ctx, FxParticle& p, const FxInstance& inst,
                    const drelk::fx::ElemDef& e, glm::vec3 pos, double age) {
  // Needs p.prev to be set; update_particle calls this only from the second positioned update on
  // and moves prev afterwards.
  const glm::vec3 move = pos - *p.prev;
  const float moved = glm::length(move);
  if (e.effect_emitted && p.emit_dist > 0.0f) {
    // The distance is gathered in inches and the rest carries over: with emit_dist 10, 4 left over
    // and 27 moved make 31, so three effects start and 1 remains.
    p.emit_acc += moved / kInch;
    const glm::vec3 dir = normalized(move).value_or(glm::vec3(0, 1, 0));
    // A bounded number per frame: a particle thrown far in one frame does
    // not flood the queue.
    for (int k = 0; p.emit_acc >= p.emit_dist && k < 64; ++k) {
      p.emit_acc -= p.emit_dist;
      state.requests.push_back(request_at(*e.effect_emitted, effect_transform(pos, dir, 0.0f), inst.view, inst.slot));
    }
    // Drops whole steps beyond the 64 so they are not made up next frame: with emit_dist 2, a
    // total of 201 leaves 73 after the loop, and then 1.
    if (p.emit_acc >= p.emit_dist) p.emit_acc = std::fmod(p.emit_acc, p.emit_dist);
  }
  // Particles with a model are left out because case_on_ground handles their landing. The ray
  // covers exactly this frame's move, and moved > 0 guards the division; collided makes the hit
  // count once.
  if ((e.flags & 0x100u) && p.rest == Rest::NoModel && !p.collided && ctx.spatial && moved > 0.0f) {
    if (auto hit = ctx.spatial->cast_ray({*p.prev, move / moved, moved}, eng::physics::QueryFilter::layers(kWorldMask))) {
      p.collided = true;
      if (e.effect_on_impact)
        state.requests.push_back(request_at(*e.effect_on_impact,
                                            effect_transform(*p.prev + move / moved * hit->distance, hit->normal, 0.0f),
                                            inst.view, inst.slot));
      // Setting the life to the current age ends the particle: a later update finds it spent and
      // sends its death effect.
      if (e.flags & 0x200u) p.life_ms = static_cast<float>(age);
    }
  }
}

// A spent case falls to the ground below it: it bounces (with a sound) and
// slides until it comes to rest, or rests at once unless the showcase gives
// it physics; at rest it keeps its place and sends its impact effect.
void case_on_ground(FxState& state, UpdateContext& ctx, FxParticle& p, const FxInstance& inst, const FxDef& def,
                    const drelk::fx::ElemDef& e, glm::vec3& pos, glm::quat& rot, double age) {
  const double now = state.now_ms;
  // The resting height is 0.0127 m above the ground. With no ground found it stays minus infinity
  // and neither landing branch is taken.
  const float h = ground_below(ctx, p, pos) + 0.0127f;
  // Half a second beyond the current age. A moving case has its life raised to this on each
  // update, so it does not vanish in mid-bounce.
  const float keep = static_cast<float>(500.0 + age);
  const auto [bounce, slide] = std::pair{std::clamp(tune::get(tunable::kFxCaseBounce), 0.0f, 1.0f),
                                         std::clamp(tune::get(tunable::kFxCaseSlide), 0.0f, 1.0f)};
  const int max_bounces = std::clamp(static_cast<int>(tune::get(tunable::kFxCaseBounces)), 0, 8);
  const char* sound = def.name.find("pistol") != std::string::npos ? "shell_eject_pistol" : "shell_eject_rifle";
  bool come_to_rest = false;
  if (p.physics) {
    CasePhysics& ph = *p.physics;
    // A long frame counts as at most 0.05 s, which limits how far one step can carry the case.
    const float dt = p.last_sample ? std::clamp(static_cast<float>((now - p.last_sample->ms) / 1000.0), 0.0f, 0.05f) : 0.0f;
    // Once physics has begun, the motion continues from the last sample and the position computed
    // from the element's curves is ignored.
    glm::vec3 x = p.last_sample ? p.last_sample->position : pos;
    x.x += ph.velocity.x * dt;
    // 20.32 is 800 inches per second squared in metres, the same 800 that update_particle uses.
    // The velocity changes before the height does, so this step already feels the pull.
    ph.velocity.y -= 20.32f * dt;
    x.y += ph.velocity.y * dt;
    x.z += ph.velocity.z * dt;
    // The turn is multiplied on the right, so the spin is about the case's own axes; normalising
    // keeps rounding from building up over many frames.
    ph.rotation = glm::normalize(ph.rotation * quat_from_rotation_vector(ph.spin * dt));
    if (x.y < h) {
      x.y = h;
      ++ph.bounces;
      // Must read the falling speed before the next line reverses it. Soft touches at or below
      // 1.016 m/s are silent.
      if (ph.velocity.y < -1.016f) state.sounds.push_back({sound, x});
      ph.velocity.y = -ph.velocity.y * bounce;
      ph.velocity.x *= slide;
      ph.velocity.z *= slide;
      ph.spin *= 0.8f;
      p.life_ms = std::max(p.life_ms, keep);
      // Judged on the speed left after the losses above, so a slow landing can end the motion
      // before the bounces are used up.
      if (ph.bounces >= max_bounces || glm::length(ph.velocity) < 0.635f) come_to_rest = true;
    } else {
      p.life_ms = std::max(p.life_ms, keep);
    }
    pos = x;
    rot = ph.rotation;
  } else if (pos.y < h) {
    // The first touch, while the case still follows its curves. Without a previous sample there is
    // no speed to bounce with, so it rests at once.
    if (ctx.showcase && max_bounces >= 1 && p.last_sample) {
      const float dt = static_cast<float>((now - p.last_sample->ms) / 1000.0);
      // The speed is taken from the last two positions, since the curves give none here; the floor
      // of 1 ms keeps a zero time step from dividing by zero.
      glm::vec3 v = (pos - p.last_sample->position) / std::max(dt, 0.001f);
      pos.y = h;
      CasePhysics ph;
      // With bounce 0.3 and slide 0.5, an arrival at (1, -3, 0) leaves at (0.5, 0.9, 0). The max
      // keeps an upward speed from being turned into a downward one.
      ph.velocity = {v.x * slide, std::max(-v.y, 0.0f) * bounce, v.z * slide};
      ph.spin = {30.0f * (fx_draw(p.seed, 0x3db844c3) - 0.5f), 30.0f * (fx_draw(p.seed, 0xdbefbe7c) - 0.5f),
                 30.0f * (fx_draw(p.seed, 0x7a273835) - 0.5f)};
      ph.rotation = rot;
      // This touch already counts as the first bounce.
      ph.bounces = 1;
      p.physics = ph;
      state.sounds.push_back({sound, pos});
      p.life_ms = std::max(p.life_ms, keep);
    } else {
      pos.y = h;
      come_to_rest = true;
    }
  }
  if (come_to_rest) {
    // Overrides the extra life granted above, so a case with this flag ends on landing instead of
    // lying there.
    if (e.flags & 0x200u) p.life_ms = static_cast<float>(age);
    // From now on model_particle uses the stored pose and no longer calls this function, so the
    // impact effect is sent only once.
    p.rest = Rest::Resting;
    p.resting = {pos, rot};
    p.physics.reset();
    if (e.effect_on_impact)
      state.requests.push_back(request_at(*e.effect_on_impact, effect_transform(pos, {0, 1, 0}, 0.0f),
                                          ctx.showcase ? 0 : inst.view, ctx.showcase ? 0 : inst.slot));
  }
  // Recorded on every call, on the curve or in physics, because the next frame takes its time step
  // and its speed from it.
  p.last_sample = Sample{pos, now};
}

// A model particle: its rotation, the case's fall when it collides, and its
// model entities spawned on its first frame and moved after.
void model_particle(FxState& state, UpdateContext& ctx, FxParticle& p, const FxInstance& inst, const FxDef& def,
                    const drelk::fx::ElemDef& e, const VisualModel& model, const VisualSample& vs,
                    const WorldPlacement& frame, glm::vec3 pos, double age) {
  glm::quat rot = sample_model_rotation(e, p.seed, frame, static_cast<float>(std::min(age, double(p.life_ms))));
  if (p.rest == Rest::Resting) {
    pos = p.resting.position;
    rot = p.resting.rotation;
  }
  if ((e.flags & 0x100u) && p.rest != Rest::Resting) case_on_ground(state, ctx, p, inst, def, e, pos, rot, age);
  // Pushes the end of life ahead of the current age on each update, so these cases stay for as
  // long as updates come closer together than the linger time.
  if (ctx.showcase && def.name.ends_with("_resting"))
    p.life_ms = std::max(p.life_ms, static_cast<float>(age + std::max(tune::get(tunable::kFxCaseLinger), 0.0f) * 1000.0));
  eng::Transform tf{pos, rot, glm::vec3(std::max(vs.model_scale, 0.0f))};
  // An empty list means the entities have not been spawned yet; afterwards they are only moved. An
  // index outside effect_models spawns nothing.
  if (p.models.empty() && ctx.world && model.index < state.effect_models.size()) {
    auto cmds = ctx.world->commands();
    for (const auto& [mesh, material] : state.effect_models[model.index])
      p.models.push_back(cmds.spawn(eng::Name{"fx model"}, FxModel{}, eng::Mesh3d{mesh}, eng::MeshMaterial3d{material},
                                    tf, eng::GlobalTransform::from(tf), eng::Visibility::Inherited,
                                    eng::NotShadowCaster{}, eng::RenderLayers::layer(fx_render_layer(inst.view, inst.slot)),
                                    eng::DespawnOnExit{GameState::InGame})
                              .id());
  } else if (ctx.world) {
    // Each component is checked because an entity may not have it, for example after leaving the
    // game state despawned it. Both transforms are written so they agree at once.
    for (eng::Entity m : p.models) {
      if (auto* l = ctx.world->get_mut<eng::Transform>(m)) *l = tf;
      if (auto* g = ctx.world->get_mut<eng::GlobalTransform>(m)) *g = eng::GlobalTransform::from(tf);
    }
  }
}

// A sprite particle's quads for the camera: billboards, sprites oriented
// with the effect, tails along the velocity, cloud puffs, and trail points
// gathered for the trail's strip.
void sprite_particle(FxState& state, UpdateContext& ctx, FxParticle& p, const FxInstance& inst,
                     const drelk::fx::ElemDef& e, std::uint16_t material, const VisualSample& vs,
                     const WorldPlacement& frame, glm::vec3 draws, glm::vec3 pos, float t, float s, float gravity,
                     double age) {
  if (!state.camera.valid) return;
  // A trail point is kept even when fully transparent, so the strip still passes through it. The
  // size test drops a particle only when both width and height are zero or less.
  if ((vs.alpha <= 0.0f && e.kind != ElemKind::Trail) || (vs.width <= 0.0f && vs.height <= 0.0f)) return;
  const AtlasFrame uv = atlas_frame(e, p.seed, p.ordinal, t, static_cast<float>(std::min(age, double(p.life_ms))));
  const CameraRecord& cam = state.camera;
  switch (e.kind) {
    case ElemKind::BillboardSprite:
      push_quad(state, inst, material, build_quad(pos, cam.right, cam.up, vs.width, vs.height, vs.rotation, uv), vs);
      break;
    case ElemKind::OrientedSprite:
      push_quad(state, inst, material,
                build_quad(pos, frame.left, frame.up, vs.width, vs.height, vs.rotation, uv), vs);
      break;
    case ElemKind::Tail: {
      const glm::vec3 v = sample_velocity(e, draws, t, frame, gravity, s);
      const auto dir = normalized(v);
      if (!dir) break;
      // The centre is set back from the particle along its motion by the height, so the streak
      // lies behind it.
      const glm::vec3 centre = pos - *dir * vs.height * kInch;
      // Perpendicular to both the motion and the line to the camera, so the streak turns about its
      // length to face the viewer. Seen exactly end on there is no such side and nothing is drawn.
      const auto side = normalized(glm::cross(*dir, cam.position - centre));
      if (!side) break;
      push_quad(state, inst, material, build_quad(centre, *side, *dir, vs.width, vs.height, 0.0f, uv), vs);
      break;
    }
    case ElemKind::Cloud: {
      const auto start = std::chrono::steady_clock::now();
      // The puffs come from the seed once and are kept, so the cloud holds its shape from frame to
      // frame.
      if (p.puffs.empty()) p.puffs = cloud_puffs(p.seed);
      const auto dir = normalized(sample_velocity(e, draws, t, frame, gravity, s));
      for (const Puff& puff : p.puffs) {
        const glm::vec3 c = pos + puff.offset * std::max(vs.model_scale, 0.0f) * kInch;
        VisualSample one = vs;
        std::optional<glm::vec3> side;
        if (dir) side = normalized(glm::cross(*dir, cam.position - c));
        if (dir && side) {
          // Streaked puffs fade out near the camera: nothing at 48 inches, half at 96, full from
          // 144. Puffs without a direction skip this and are drawn as turned billboards.
          one.alpha *= std::clamp((glm::distance(cam.position, c) / kInch - 48.0f) / 96.0f, 0.0f, 1.0f);
          if (one.alpha <= 0.0f) continue;
          push_quad(state, inst, material, build_quad(c, *side, *dir, vs.width, vs.height, 0.0f, uv), one);
        } else {
          push_quad(state, inst, material, build_quad(c, cam.right, cam.up, vs.width, vs.height, puff.angle, uv), one);
        }
      }
      ctx.clouds_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      break;
    }
    case ElemKind::Trail: {
      // Particles of one instance and element share a group, so their points form one strip. No
      // quad is pushed here; each point brings its spawn time along.
      auto& group = ctx.trails[{p.slot, p.elem}];
      group.def = inst.def;
      group.elem = p.elem;
      group.batch = batch_key(material, inst.view, inst.slot);
      group.points.push_back({glm::vec4(vs.color, vs.alpha), p.spawn_ms, pos, vs.width});
      break;
    }
    default: break;
  }
}

}  // namespace

FxRequest request_at(std::string_view name, const WorldPlacement& placement, std::uint8_t view, std::uint8_t slot) {
  FxRequest r;
  r.name = std::string(trim_commas(name));
  r.placement = placement;
  r.view = view;
  r.slot = slot;
  return r;
}

// Returns false when the particle is finished, with its models already queued for despawn, and
// true while it should be kept.
bool update_particle(FxState& state, UpdateContext& ctx, FxParticle& p) {
  // With its instance gone the particle ends quietly: no death effect and no entry in ctx.deaths.
  if (p.slot >= state.instances.size() || !state.instances[p.slot].counters) {
    despawn_models(state, ctx, p);
    return false;
  }
  // These references are held through the whole update. New effects are only queued in
  // state.requests here, so the instance and def lists do not move underneath them.
  const FxInstance& inst = state.instances[p.slot];
  const FxDef& def = state.defs[inst.def];
  const drelk::fx::ElemDef& e = def.elems[p.elem];
  const double now = state.now_ms;
  const double age = now - p.spawn_ms;
  // Its spawn time is still ahead, so it is kept untouched and does not yet count as updated.
  if (age < 0) return true;

  // A particle without a model whose life is shorter than a frame is still shown once. One with a
  // model gets no such extra update.
  const bool alive = age < p.life_ms || (!p.updated && p.rest == Rest::NoModel);
  if (!alive) {
    // The effect starts at the last known position, so a particle that never had one sends none.
    if (e.effect_on_death && p.prev)
      state.requests.push_back(request_at(*e.effect_on_death, effect_transform(*p.prev, {0, 1, 0}, 0.0f), inst.view, inst.slot));
    ctx.deaths.push_back(p.slot);
    despawn_models(state, ctx, p);
    return false;
  }

  p.updated = true;
  const float t = static_cast<float>(std::min(age / p.life_ms, 1.0));
  // A following particle uses the instance's current placement and moves with it; the others keep
  // the frame stored on them.
  const WorldPlacement& frame = p.follow ? inst.placement : p.frame;
  // The draws depend only on the seed and a fixed key, so they are the same every frame and the
  // position can be worked out afresh from the age.
  const glm::vec3 draws{fx_draw(p.seed, 0), fx_draw(p.seed, 0x9e3779b9), fx_draw(p.seed, 0x3c6ef372)};
  const Displacement disp = sample_displacement(e, draws, t, p.life_ms);
  const glm::vec3 local = p.offset + disp.local;
  glm::vec3 pos = frame.origin + (local.x * frame.forward + local.y * frame.left + local.z * frame.up) * kInch +
                  outside_to_engine(disp.world) * kInch;
  const float s = static_cast<float>(std::min(age, double(p.life_ms)) / 1000.0);
  const float gravity = e.gravity.base + fx_draw(p.seed, 0x454021d7) * e.gravity.amplitude;
  // Half g t squared in inches, applied if either flag bit is set: gravity 1 after 0.5 s gives 0.5
  // * 800 * 0.25 = 100 inches, or 2.54 m.
  if (e.flags & 0x6000000u) pos.y -= 0.5f * gravity * 800.0f * s * s * kInch;

  // Must run before prev is overwritten, since the distance moved and the collision ray both start
  // there.
  if (p.prev) travel_effects(state, ctx, p, inst, e, pos, age);
  p.prev = pos;

  VisualSample vs = sample_visual(e, p.seed, t, p.life_ms);
  vs.color *= inst.tint;
  vs.width *= inst.scale;
  vs.height *= inst.scale;
  if (state.camera.valid) {
    const float d = glm::distance(state.camera.position, pos) / kInch;
    // fade_in_range is full near the camera and falls to nothing beyond it; fade_out_range is the
    // reverse, empty near and full far. An amplitude of 0 switches either off, and the smaller
    // factor wins.
    const float f_in = e.fade_in_range.amplitude == 0.0f ? 1.0f : fade_ramp(e.fade_in_range, d);
    const float f_out = e.fade_out_range.amplitude == 0.0f ? 1.0f : 1.0f - fade_ramp(e.fade_out_range, d);
    vs.alpha *= std::min(f_in, f_out);
  }

  // An index past the element's list gives VisualNone, which matches neither the model nor the
  // material test below. Binding to a const reference keeps that temporary alive to the end of the
  // function.
  const ElemVisual& visual = p.visual_index < def.visuals[p.elem].size() ? def.visuals[p.elem][p.visual_index]
                                                                          : ElemVisual{VisualNone{}};
  // Handled before the visual is looked at, so a light needs none. Without a valid camera its
  // distance is recorded as 0.
  if (e.kind == ElemKind::OmniLight) {
    const float d = state.camera.valid ? glm::distance(state.camera.position, pos) / kInch : 0.0f;
    state.frame_lights.push_back({pos, vs.width, vs.color, d, inst.view, inst.slot});
    return true;
  }
  if (const auto* model = std::get_if<VisualModel>(&visual); model && e.kind == ElemKind::Model) {
    model_particle(state, ctx, p, inst, def, e, *model, vs, frame, pos, age);
    return true;
  }
  if (const auto* material = std::get_if<VisualMaterial>(&visual))
    sprite_particle(state, ctx, p, inst, e, material->index, vs, frame, draws, pos, t, s, gravity, age);
  return true;
}

}  // namespace fx
