// The element spawner: what one emission of an element creates.
#include <algorithm>
#include <cmath>

#include "game/fx/runtime.hpp"
#include "game/fx/tunables.hpp"
#include "game/tune/store.hpp"

namespace fx {
namespace {

using drelk::fx::ElemKind;

constexpr float kTwoPi = 6.2831853f;

float range_value(const drelk::fx::FloatRange& r, float u) { return r.base + r.amplitude * u; }

// Both ends are reachable: base 100 and amplitude 50 give 100 to 150 for u from 0 to just below 1.
// At u = 0.5, 51 * 0.5 = 25.5 truncates to 25 and yields 125.
std::int64_t int_draw(const drelk::fx::IntRange& r, float u) {
  std::int64_t v = r.base;
  if (r.amplitude != 0) v += static_cast<std::int64_t>(std::trunc((static_cast<double>(r.amplitude) + 1.0) * u));
  return v;
}

// Each axis draws with its own salt, so the same seed gives the same point again. Flag 0x2
// measures the offset along the placement's axes; otherwise it follows the world's.
glm::vec3 spawn_origin(const drelk::fx::ElemDef& e, const WorldPlacement& p, std::uint32_t seed) {
  const glm::vec3 o{range_value(e.spawn_origin[0], fx_draw(seed, 0xb54cda56)),
                    range_value(e.spawn_origin[1], fx_draw(seed, 0x5384540f)),
                    range_value(e.spawn_origin[2], fx_draw(seed, 0xf1bbcdc8))};
  if (e.flags & 0x2u) return p.origin + (o.x * p.forward + o.y * p.left + o.z * p.up) * kInch;
  return p.origin + outside_to_engine(o) * kInch;
}

// Bits 0x30 choose the shape: 0x10 is the surface of a sphere of radius q, 0x20 the side of a
// cylinder around forward, and neither or both bits give no offset.
glm::vec3 spawn_offset(const drelk::fx::ElemDef& e, const WorldPlacement& p, std::uint32_t seed) {
  const float q = range_value(e.spawn_offset_radius, fx_draw(seed, 0xcc623af3));
  const float a = fx_draw(seed, 0x8ff34781) * kTwoPi;
  const float u = fx_draw(seed, 0x2e2ac13a);
  switch (e.flags & 0x30u) {
    case 0x10u: {
      // A height uniform in -1 to 1 spreads points evenly over the sphere. With u = 0.75, z is 0.5
      // and w about 0.866; the max keeps rounding from giving sqrt a negative.
      const float z = 2.0f * u - 1.0f, w = std::sqrt(std::max(1.0f - z * z, 0.0f));
      return q * glm::vec3(std::cos(a) * w, z, -std::sin(a) * w) * kInch;
    }
    case 0x20u: {
      const float h = range_value(e.spawn_offset_height, u);
      return (h * p.forward + q * (std::cos(a) * p.left + std::sin(a) * p.up)) * kInch;
    }
    default: return glm::vec3(0.0f);
  }
}

std::optional<glm::vec3> normalized(glm::vec3 v) {
  const float l = glm::length(v);
  // Written as a negation so that NaN fails too.
  if (!(l > 1e-12f) || !std::isfinite(l)) return std::nullopt;
  return v / l;
}

// The live model particle born first.
FxParticle* oldest_model_particle(std::vector<FxParticle>& list) {
  FxParticle* best = nullptr;
  // Particles with a life of 0 were already evicted and are passed over.
  for (auto& p : list)
    if (p.rest != Rest::NoModel && p.life_ms > 0 && (!best || p.spawn_ms < best->spawn_ms)) best = &p;
  return best;
}

glm::vec3 spawn_position(const FxParticle& p) {
  return p.frame.origin + (p.offset.x * p.frame.forward + p.offset.y * p.frame.left + p.offset.z * p.frame.up) * kInch;
}

}  // namespace

// Ends in a queued mark, a queued child effect, a new particle or nothing. time_ms is when the
// emission fell due and may lie in the past. The seed counter steps on each call, even one that is
// culled.
void spawn_element(FxState& state, std::uint32_t slot, std::uint16_t elem_index, const WorldPlacement& placement,
                   double time_ms, std::uint16_t ordinal) {
  state.seed_counter += 0x9E3779B9u;
  const std::uint32_t c = state.seed_counter;
  const std::uint32_t seed = (c ^ (c >> 15)) * 0x2C1B3C6Du;
  if (slot >= state.instances.size() || !state.instances[slot].counters) return;
  const FxInstance& inst = state.instances[slot];
  const FxDef& def = state.defs[inst.def];
  if (elem_index >= def.elems.size()) return;
  const drelk::fx::ElemDef& e = def.elems[elem_index];

  // Distance and view culling.
  if (state.camera.valid) {
    const float d = glm::distance(state.camera.position, placement.origin) / kInch;
    // A zero amplitude turns the distance test off; otherwise base 100 and amplitude 400 keep
    // distances from 100 to 500.
    if (e.spawn_range.amplitude != 0.0f &&
        !(e.spawn_range.base <= d && d <= e.spawn_range.base + e.spawn_range.amplitude))
      return;
    if (e.flags & 0x4u) {
      const float r = std::max(e.spawn_frustum_cull_radius, 0.0f) * kInch;
      const glm::vec3 to = placement.origin - state.camera.position;
      // y is the depth along the view and off the distance from its axis. The origin is culled
      // when a sphere of radius r around it lies behind the camera or outside a cone: with r = 1
      // and y = 10, off may reach 29.
      const float y = glm::dot(to, state.camera.forward);
      const float off = glm::length(to - y * state.camera.forward);
      if (y < -r || off - r > std::max(y, 0.0f) * 2.8f) return;
    }
  }

  const auto& visuals = def.visuals[elem_index];
  const std::size_t n = visuals.size();
  std::size_t vi = 0;
  // Three visuals and a draw of 0.5 give 1.5, so index 1; the min guards against a product that
  // reaches n.
  if (n > 1) vi = std::min(n - 1, static_cast<std::size_t>(static_cast<float>(n) * fx_draw(seed, 0xfa8cfc2d)));
  const ElemVisual none = VisualNone{};
  const ElemVisual& visual = n == 0 ? none : visuals[vi];

  const double delay = static_cast<double>(int_draw(e.spawn_delay_msec, fx_draw(seed, 0x1fe68f02)));
  const double life = static_cast<double>(int_draw(e.life_span_msec, fx_draw(seed, 0x81af1549)));
  const double spawn_ms = time_ms + delay;

  if (e.kind == ElemKind::Decal) {
    const auto* d = std::get_if<VisualDecal>(&visual);
    if (!d || e.vis_samples.empty()) return;
    const auto& mat = d->marks.materials[0] ? d->marks.materials[0] : d->marks.materials[1];
    if (!mat) return;
    const drelk::fx::VisualSample& vs = e.vis_samples.front();
    const float h = fx_draw(seed, 0x36fbef9f);
    MarkRequest m;
    m.material = *mat;
    m.position = placement.origin;
    m.direction = placement.forward;
    m.tangent = placement.left;
    // Here the amplitude colour is the other end of the range, not a width: 200 and 100 with h =
    // 0.25 give 175.
    for (int c = 0; c < 4; ++c)
      m.color[c] = static_cast<std::uint8_t>(
          std::clamp(std::lround(vs.base.color[c] + (float(vs.amplitude.color[c]) - float(vs.base.color[c])) * h), 0l, 255l));
    m.size = vs.base.size[0] + vs.amplitude.size[0] * fx_draw(seed, 0x11a25cca);
    m.angle = e.initial_rotation.base + e.initial_rotation.amplitude * h;
    state.pending_marks.push_back(std::move(m));
    return;
  }
  if (e.kind == ElemKind::Runner) {
    const auto* child = std::get_if<VisualEffect>(&visual);
    if (!child) return;
    const glm::vec3 pos = spawn_origin(e, placement, seed) + spawn_offset(e, placement, seed);
    FxRequest r;
    r.when = At{spawn_ms};
    r.name = child->def;
    // A child of a following instance attaches to the same entity and does not use pos.
    if (inst.follow) r.placement = AttachedPlacement{*inst.follow};
    else if (e.flags & 0x8u) r.placement = effect_transform(pos, placement.forward, fx_draw(seed, 0xd5336958) * kTwoPi);
    else {
      WorldPlacement w = placement;
      w.origin = pos;
      r.placement = w;
    }
    r.view = inst.view;
    r.slot = inst.slot;
    state.requests.push_back(std::move(r));
    return;
  }
  if (static_cast<std::uint8_t>(e.kind) > static_cast<std::uint8_t>(ElemKind::OmniLight)) return;
  // A catch-up emission whose whole life has passed adds nothing: born at 6000 with a life of
  // 1000, it is gone by 10000.
  if (state.now_ms >= spawn_ms + life || state.particles.size() >= kMaxParticles) return;

  if (inst.view == 1 && def.name.starts_with("muzzleflashes/"))
    if (const auto* m = std::get_if<VisualMaterial>(&visual); m && m->index < state.blended.size() && state.blended[m->index])
      if (state.showcase && tune::get(tunable::kFxViewFlashSmoke) < 0.5f) return;

  Rest rest = Rest::NoModel;
  if (e.kind == ElemKind::Model) {
    if (!std::holds_alternative<VisualModel>(visual)) return;
    rest = Rest::Moving;
  } else if (e.kind != ElemKind::OmniLight && !std::holds_alternative<VisualMaterial>(visual)) {
    return;
  }
  if (rest != Rest::NoModel) {
    // At the limit the oldest model particle has its life set to 0 instead of being erased, which
    // leaves the list's order alone.
    if (state.model_particles >= kMaxModelParticles)
      if (FxParticle* old = oldest_model_particle(state.particles)) old->life_ms = 0.0f;
    ++state.model_particles;
  }

  const glm::vec3 origin = spawn_origin(e, placement, seed);
  const glm::vec3 offset = spawn_offset(e, placement, seed);
  const glm::vec3 pos = origin + offset;
  if (e.kind == ElemKind::Trail) {
    const float spacing = e.trail ? e.trail->split_dist * kInch : 0.0f;
    // The latest particle of this trail decides: if pos is closer to its birth point than the
    // split distance, no new one is added.
    for (auto it = state.particles.rbegin(); it != state.particles.rend(); ++it)
      if (it->slot == slot && it->elem == elem_index) {
        if (glm::distance(spawn_position(*it), pos) < spacing) return;
        break;
      }
  }

  FxParticle p;
  p.rest = rest;
  p.spawn_ms = spawn_ms;
  p.slot = slot;
  p.seed = seed;
  // At least 1 ms, because 0 marks an evicted particle.
  p.life_ms = static_cast<float>(std::max(life, 1.0));
  p.elem = elem_index;
  p.visual_index = static_cast<std::uint16_t>(vi);
  p.ordinal = ordinal;
  switch ((e.flags >> 6) & 3u) {
    case 0: {
      p.frame = WorldPlacement{placement.origin, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
      const glm::vec3 d = (pos - placement.origin) / kInch;
      // Engine axes rewritten for the frame above, where left is -Z and up is Y, so (1, 2, 3)
      // becomes (1, -3, 2).
      p.offset = {d.x, -d.z, d.y};
      break;
    }
    case 1:
    case 2: {
      p.frame = placement;
      const glm::vec3 d = (pos - placement.origin) / kInch;
      p.offset = {glm::dot(d, placement.forward), glm::dot(d, placement.left), glm::dot(d, placement.up)};
      p.follow = ((e.flags >> 6) & 3u) == 2;
      break;
    }
    default: {
      // The frame faces along the spawn offset, or along the placement when there is none.
      const glm::vec3 nrm = normalized(offset).value_or(placement.forward);
      const bool cylinder = (e.flags & 0x30u) == 0x20u;
      const glm::vec3 ref = cylinder && std::abs(nrm.y) >= 0.999f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
      glm::vec3 left;
      if (auto l = normalized(glm::cross(ref, nrm))) left = *l;
      else {
        // Reached when ref and nrm are parallel. Giving s the sign of nrm.z keeps the divisor at
        // least 1 in size; nrm = (0, 1, 0) gives left = (0, 0, -1).
        const float s = std::copysign(1.0f, nrm.z), b = -1.0f / (s + nrm.z);
        left = {nrm.x * nrm.y * b, s + nrm.y * nrm.y * b, -nrm.y};
      }
      p.frame = WorldPlacement{pos, nrm, left, glm::cross(nrm, left)};
      p.offset = glm::vec3(0.0f);
      break;
    }
  }
  p.emit_dist = range_value(e.emit_dist, fx_draw(seed, 0xec48c9f5)) +
                range_value(e.emit_dist_variance, fx_draw(seed, 0x8a8043ae));
  state.particles.push_back(std::move(p));
  // fx_update takes this back when the particle dies, and fx_try_retire waits for 0.
  ++state.instances[slot].live;
}

}  // namespace fx
