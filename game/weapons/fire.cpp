/*
 * Runs one shooter's weapon for a frame and turns a shot into events. fire_shooter first calls
 * advance_weapon, which moves the reload, aim, spread, recoil and trigger fields of WeaponState on
 * and returns true once a round is spent. It then sets the recoil that later frames play out, and
 * either records a launch or has trace_shot follow the pellets. World questions go through
 * ShotScene, and results are appended to FireEvents. The order of the random draws is part of the
 * result: two for spread, four for recoil, then two for each further pellet.
 */
#include "game/weapons/fire.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "game/terrain/surfaces.hpp"

namespace weapons {
namespace {

constexpr float kPi = glm::pi<float>();
constexpr float kDeg = kPi / 180.0f;
constexpr float kInch = 0.0254f;
constexpr float kRecoilStep = 0.005f;

// Within 0..1; NaN gives 0.
float unit(float v) { return v >= 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }

// Rounds moved from the reserve into the clip, at most `n`.
void move_rounds(WeaponState& st, const WeaponStats& base, std::uint32_t n) {
  // A clip already above the base size gives no room instead of wrapping the unsigned subtraction.
  // With size 30, 28 in the clip and 90 in reserve, a request for 30 moves 2.
  const std::uint32_t room = base.clip_size > st.clip ? base.clip_size - st.clip : 0;
  n = std::min({n, room, st.reserve});
  st.clip += n;
  st.reserve -= n;
}

// The add offset of a segmented stage of length `len`.
float add_offset(float offset, float len) { return offset > 0.0f ? std::min(offset, len) : len; }

// Reload stages (step 2); returns whether the weapon is busy this frame.
bool advance_reload(const FireFrame& frame, WeaponState& st, const WeaponStats& base, const WeaponInput& in) {
  const float now = frame.now;
  bool busy = false;
  bool fresh = false;
  if (in.fire) {
    // Only the first frame of a press is fresh. The flag is tracked outside reloads too, so a
    // trigger already held when a reload starts does not interrupt it.
    fresh = !st.fire_held;
    st.fire_held = true;
  } else {
    st.fire_held = false;
  }
  if (st.busy == 1) {
    // Rounds that are due go in before the interrupt check below, so a round landing this frame
    // can be the one that makes the interrupt possible.
    if (st.ammo_add_at && now >= *st.ammo_add_at) {
      st.ammo_add_at.reset();
      if (st.reload_phase == 1) move_rounds(st, base, base.reload_start_add);
      else if (st.reload_phase == 2) move_rounds(st, base, std::max<std::uint32_t>(base.reload_ammo_add, 1));
    }
    const bool segmented_stage = st.reload_phase == 1 || st.reload_phase == 2;
    // A fresh press with at least one round loaded cuts a segmented reload short: it goes to the
    // end stage and the pending round is dropped.
    if (fresh && st.clip > 0 && segmented_stage) {
      st.reload_phase = 3;
      st.busy_until = now + base.reload_end_time;
      st.ammo_add_at.reset();
      busy = true;
    } else if (now < st.busy_until) {
      busy = true;
    } else if (st.reload_phase == 0) {
      move_rounds(st, base, base.clip_size);
      st.busy = 0;
    } else if (segmented_stage) {
      // The next stage is timed from the planned end of the last, not from now, so late frames
      // don't add up. A stage ending at 2.00 but seen at 2.01 with length 0.8 ends at 2.80.
      const float old_end = st.busy_until;
      if (st.clip < base.clip_size && st.reserve > 0) {
        const float len = std::max(base.reload_time, 0.05f);
        st.reload_phase = 2;
        st.busy_until = old_end + len;
        st.ammo_add_at = old_end + add_offset(base.reload_add_time, len);
      } else {
        st.reload_phase = 3;
        st.busy_until = old_end + base.reload_end_time;
        st.ammo_add_at.reset();
      }
      busy = true;
    } else {
      st.busy = 0;
    }
  }
  // Pulling the trigger on an empty clip also starts a reload. Clearing the burst count lets a
  // trigger held through the reload fire again afterwards.
  if (st.busy == 0 && (in.reload || (in.fire && st.clip == 0)) && st.clip < base.clip_size && st.reserve > 0) {
    st.burst_count = 0;
    st.busy = 1;
    busy = true;
    if (!base.segmented_reload) {
      st.reload_phase = 0;
      st.busy_until = now + (st.clip == 0 ? base.reload_empty_time : base.reload_time);
      st.ammo_add_at.reset();
    } else {
      float len = 0.0f, offset = 0.0f;
      if (base.reload_start_time > 0.0f) {
        st.reload_phase = 1;
        len = base.reload_start_time;
        offset = base.reload_start_add_time;
      } else {
        st.reload_phase = 2;
        len = std::max(base.reload_time, 0.05f);
        offset = base.reload_add_time;
      }
      st.busy_until = now + len;
      st.ammo_add_at = now + add_offset(offset, len);
    }
  }
  return busy;
}

// One axis of the gun-kick spring over one step.
void gun_kick_axis(float& a, float& v, float limit, float accel, float speed_max, float speed_decay, float static_decay,
                   float h) {
  // Snaps a slow, nearly centred spring to rest. The test runs before the movement, so a kick that
  // leaves a resting spring below speed 1 is dropped.
  if (std::fabs(v) < 1.0f && std::fabs(a) < 0.25f) {
    a = 0.0f;
    v = 0.0f;
    return;
  }
  a += v * h;
  if (a > limit) {
    // At the limit only the outward speed is removed; speed already heading back is kept.
    a = limit;
    v = std::min(v, 0.0f);
  }
  if (a < -limit) {
    a = -limit;
    v = std::max(v, 0.0f);
  }
  if (a > 0.0f) v -= accel * h;
  else if (a < 0.0f) v += accel * h;
  v -= speed_decay * v * h;
  // The constant cut comes after the proportional decay and stops at zero, so it can't reverse the
  // motion. With speed_decay 2, static_decay 100 and h 0.005, a speed of 10 drops to 9.9 and then
  // to 9.4, leaving acceleration aside.
  const float cut = static_decay * h;
  if (v > 0.0f) v = std::max(v - cut, 0.0f);
  else if (v < 0.0f) v = std::min(v + cut, 0.0f);
  // A negative or NaN limit from the data leaves the speed as it is rather
  // than making an inverted range.
  if (speed_max >= 0.0f) v = v > speed_max ? speed_max : (v < -speed_max ? -speed_max : v);
}

// One axis of the view-kick spring over one step.
void view_kick_axis(float& a, float& v, float centring, float h) {
  if (v == 0.0f && a == 0.0f) return;
  if (a > 0.0f) v -= centring * h;
  else if (a < 0.0f) v += centring * h;
  float step = v * h;
  // Movement back towards the centre is slowed to 6%, so a kick rises fast and settles slowly. The
  // speed itself is not scaled.
  if (a * step < 0.0f) step *= 0.06f;
  const float n = a + step;
  // Reaching or crossing the centre ends the kick, so the view does not swing past it. Leaving
  // from exactly 0 does not count as a crossing.
  if ((a > 0.0f && n < 0.0f) || (a < 0.0f && n > 0.0f) || n == 0.0f) {
    a = 0.0f;
    v = 0.0f;
  } else if (std::fabs(n) > 10.0f) {
    a = std::copysign(10.0f, n);
    v = 0.0f;
  } else {
    a = n;
  }
}

// Keeps each spring step at about 5 ms or less, whatever the frame rate: a 16 ms frame gives 4
// steps of 4 ms.
int recoil_steps(float dt) { return std::max(1, static_cast<int>(std::ceil(dt / kRecoilStep))); }

// r and theta are polar coordinates in a disc, with spread its radius in radians. As r is used
// without a square root, uniform draws cluster towards the centre.
glm::quat spread_rotation(float r, float theta, float spread) {
  const float yaw = std::cos(theta) * r * spread, pitch = std::sin(theta) * r * spread;
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

// The shortest rotation taking -Z to `dir` (unit).
glm::quat rotation_to(glm::vec3 dir) {
  const glm::vec3 from(0, 0, -1);
  const float d = glm::dot(from, dir);
  // For a direction nearly opposite to -Z the cross product and 1 + d both approach zero and could
  // not be normalised, so a half turn about y is used.
  if (d < -0.999999f) return glm::angleAxis(kPi, glm::vec3(0, 1, 0));
  const glm::vec3 c = glm::cross(from, dir);
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

std::optional<glm::vec3> unit_vector(glm::vec3 v) {
  const float len = glm::length(v);
  // Written as a negated comparison so that a NaN length is rejected along with zero.
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return v / len;
}

WeaponRef active_ref(const WeaponState& st) { return st.alt_stats ? st.alt_stats : st.stats; }

}  // namespace

glm::vec3 lean_eye_offset(float yaw, float lean) {
  // At yaw 0 right is +x, so a lean of 1 moves the eye by (0.4064, -0.0508, 0). The drop uses the
  // size of the lean, so both sides lower the eye.
  const glm::vec3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
  return right * (0.4064f * lean) + glm::vec3(0.0f, -0.0508f * std::fabs(lean), 0.0f);
}

// Needs state, stats, mover and view to be set. The base stats govern the clip and reload, while
// the active stats give aim, spread, kick and shot timing.
bool advance_weapon(const FireFrame& frame, Shooter& s) {
  WeaponState& st = *s.state;
  const WeaponStats& base = *st.stats;
  const WeaponStats& w = *st.active();
  const movement::Mover& mover = *s.mover;
  const float dt = frame.dt, now = frame.now;

  // 1. Effective input.
  WeaponInput in = s.input;
  // Cleared input counts as a released trigger, yet the rest of the frame still runs so that aim,
  // spread and recoil settle.
  if (s.offhand) {
    in = WeaponInput{};
  } else if (s.local_slot && base.name == "c4_mp") {
    in.fire = in.aim;
    in.aim = false;
  }
  const bool hold_fire = s.free_aim && s.free_aim->hold_fire;

  // 2. Reloading.
  const bool busy = advance_reload(frame, st, base, in);

  // 3. Aim and laser fractions.
  const bool aiming = in.aim && w.ads_zoom_fov > 0.0f && !busy && !mover.sprinting;
  const float up = dt / std::max(w.ads_in_time, 0.01f), down = dt / std::max(w.ads_out_time, 0.01f);
  // The aim and laser fractions move against each other: laser mode raises one while lowering the
  // other, and held fire lowers both.
  if (aiming && s.laser_mode && !hold_fire) {
    st.ads -= down;
    st.laser += up;
  } else if (aiming && hold_fire) {
    st.ads -= down;
    st.laser -= down;
  } else if (aiming) {
    st.ads += up;
    st.laser -= down;
  } else {
    st.ads -= down;
    st.laser -= down;
  }
  st.ads = unit(st.ads);
  st.laser = unit(st.laser);

  // 4. Turn since last frame.
  float turn = 0.0f;
  if (st.last_view)
    turn = (std::fabs(s.view->pitch - (*st.last_view)[0]) + std::fabs(s.view->yaw - (*st.last_view)[1])) / kDeg * 0.01f;
  // Stored before step 8 turns the view, so this frame's recoil counts as turn in the next
  // comparison.
  st.last_view = std::array<float, 2>{s.view->pitch, s.view->yaw};

  // 5. Spread growth and decay.
  if (w.spread_decay_rate == 0.0f) {
    // Without a decay rate spread could never shrink, so none is kept; what a shot adds is cleared
    // here on the next frame.
    st.bloom = 0.0f;
  } else {
    float decay = w.spread_decay_rate;
    if (!mover.on_ground) decay *= 0.5f;
    else if (mover.stance == 1) decay *= w.spread_ducked_decay;
    else if (mover.stance == 2) decay *= w.spread_prone_decay;
    float add = 0.0f;
    if (st.ads < 1.0f) {
      add = turn * w.spread_turn_add;
      const float speed = std::hypot(mover.velocity.x, mover.velocity.z);
      if (w.spread_move_add != 0.0f && speed > 0.2794f) add += speed / 4.826f * w.spread_move_add * dt;
      if (!mover.on_ground) add += 2.56f * dt;
    }
    // Spread either grows or decays in a frame, not both. When fully aimed it can only decay here.
    if (st.ads < 1.0f && add > 0.0f) st.bloom += add;
    else st.bloom -= decay * dt;
    st.bloom = unit(st.bloom);
  }

  // 6. Reduced kick runs out.
  st.reduced_kick_left = std::max(st.reduced_kick_left - dt, 0.0f);

  if (dt > 0.0f) {
    const int n = recoil_steps(dt);
    const float h = dt / static_cast<float>(n);
    // 7. Gun kick, the dynamic members blended by the aim.
    auto blend = [&](std::size_t k) { return w.hip_gun_kick[k] + (w.ads_gun_kick[k] - w.hip_gun_kick[k]) * st.ads; };
    // Members 4 to 7 go from hip to aimed values in proportion to the aim: hip 800 and aimed 400
    // at 0.25 give 700.
    const float accel = blend(4), speed_max = blend(5), speed_decay = blend(6), static_decay = blend(7);
    for (int k = 0; k < n; ++k) {
      gun_kick_axis(st.gun_kick[0], st.gun_kick_velocity[0], w.gun_max_pitch, accel, speed_max, speed_decay,
                    static_decay, h);
      gun_kick_axis(st.gun_kick[1], st.gun_kick_velocity[1], w.gun_max_yaw, accel, speed_max, speed_decay,
                    static_decay, h);
    }
    // 8. View kick, and its change turns the view.
    const float centring = st.ads > 0.5f ? w.ads_view_kick_center_speed : w.hip_view_kick_center_speed;
    const auto before = st.view_kick;
    for (int k = 0; k < n; ++k) {
      view_kick_axis(st.view_kick[0], st.view_kick_velocity[0], centring, h);
      view_kick_axis(st.view_kick[1], st.view_kick_velocity[1], centring, h);
    }
    // Only the change in kick is added, so the player's own turning is kept and the view comes
    // back as the kick settles.
    const float pitch = s.view->pitch + (st.view_kick[0] - before[0]) * kDeg;
    s.view->pitch = pitch > 1.5f ? 1.5f : (pitch < -1.5f ? -1.5f : pitch);
    s.view->yaw += (st.view_kick[1] - before[1]) * kDeg;
  }

  // 9. Sprint recovery.
  if (mover.sprinting) st.sprint_block_until = now + w.sprint_out_time;

  // 10. Trigger rules.
  const std::uint32_t burst = (w.fire_type >= 2 && w.fire_type <= 4) ? static_cast<std::uint32_t>(w.fire_type) : 0;
  // A burst that has begun carries on without the trigger: with fire type 3, releasing after the
  // first round still lets two more follow.
  const bool burst_running = burst > 0 && st.burst_count > 0 && st.burst_count < burst;
  if (!burst_running && !in.fire) {
    st.burst_count = 0;
    st.fire_delay_until.reset();
    return false;
  }
  // Semi-automatic fire needs a release, which resets the count above, before the next round. The
  // check after it holds a finished burst in the same way.
  if (base.fire_type == 1 && st.burst_count > 0) {
    st.fire_delay_until.reset();
    return false;
  }
  if (base.fire_type >= 2 && base.fire_type <= 4 && st.burst_count >= static_cast<std::uint32_t>(base.fire_type)) {
    st.fire_delay_until.reset();
    return false;
  }
  // The fire delay is set once per pull and applies only to the first round.
  if (st.burst_count > 0) st.fire_delay_until.reset();
  else if (!st.fire_delay_until) st.fire_delay_until = now + w.fire_delay;
  const bool delay_pending = st.fire_delay_until && now < *st.fire_delay_until;
  if (st.clip == 0 || busy || st.busy == 1 || hold_fire || now < st.next_shot_at || now < st.sprint_block_until ||
      delay_pending)
    return false;
  st.clip -= 1;
  // Timed from now, and a call spends at most one round. The last round of a burst adds a pause: a
  // fire time of 0.05 with no rechamber time gives 0.25.
  st.next_shot_at = now + w.fire_time + w.rechamber_time;
  st.burst_count += 1;
  if (burst > 0 && st.burst_count == burst) st.next_shot_at += 0.2f;
  st.shots += 1;
  return true;
}

float hit_damage(const WeaponStats& w, float travelled, float remaining, std::uint8_t location, bool armour_cut) {
  const float d = travelled / kInch;
  float base = 0.0f;
  // Equal ranges are handled here, before the blend below would divide by their difference.
  if (d <= w.max_damage_range || w.min_damage_range == w.max_damage_range || w.damage == w.min_damage) {
    base = w.damage;
  } else if (d >= w.min_damage_range) {
    base = w.min_damage;
  } else {
    const float t = (d - w.max_damage_range) / (w.min_damage_range - w.max_damage_range);
    base = std::trunc(w.damage * (1.0f - t) + w.min_damage * t);
  }
  const float mult = location < w.location_multipliers.size() ? w.location_multipliers[location] : 0.0f;
  // Truncated before the multiplier, so the result can be fractional. Damage 40 up to 500 in and
  // 20 from 1500 in gives 30 at 1000 in; with 0.75 of the bullet left that becomes 22, and a
  // multiplier of 1.5 makes 33.
  float amount = std::trunc(base * remaining) * mult;
  if (armour_cut) amount /= 1.05f;
  return amount;
}

void trace_shot(const FireFrame& frame, const Shooter& s, const WeaponStats& w, const ShotScene& scene,
                glm::vec3 origin, glm::quat aim, glm::quat first_rotation, float spread, FireEvents& out) {
  const WeaponRef record = active_ref(*s.state);
  const bool pellet_weapon = w.weapon_class == 3 && w.pellets >= 2;
  const std::uint32_t pellets = pellet_weapon ? w.pellets : 1;
  // Pellets end where damage reaches its minimum: 500 in gives 12.7 m.
  const float range = pellet_weapon ? std::max(w.min_damage_range, 1.0f) * kInch : kBulletRange;
  const float factor = s.penetration_perk ? 2.0f : 1.0f;
  for (std::uint32_t i = 0; i < pellets; ++i) {
    glm::quat rotation = first_rotation;
    if (i > 0) {
      const float r = frame.uniform();
      const float theta = frame.uniform() * 2.0f * kPi;
      rotation = aim * spread_rotation(r, theta, spread);
    }
    const auto dir = unit_vector(rotation * glm::vec3(0, 0, -1));
    if (!dir) continue;
    // Starts afresh for each pellet, so several pellets can hurt the same pawn, but one pellet
    // hits a pawn only once however many hit boxes it crosses.
    std::vector<eng::Entity> excluded{s.entity};
    float travelled = 0.0f, remaining = 1.0f;
    std::optional<glm::vec3> first_point;
    glm::vec3 first_normal(0, 1, 0);
    bool first_body = false;
    int surfaces = 0;
    glm::vec3 seg = origin;
    const glm::vec3 far_end = origin + *dir * range;
    glm::vec3 end = far_end;
    for (int segment = 0; segment < kMaxSegments; ++segment) {
      auto hit = scene.trace(s.entity, seg, *dir, range - travelled, excluded);
      if (!hit) {
        end = seg + *dir * std::max(range - travelled, 0.0f);
        break;
      }
      const glm::vec3 point = seg + *dir * hit->distance;
      end = point;
      if (!first_point) {
        first_point = point;
        first_normal = hit->normal;
        first_body = hit->hitbox;
      }
      // Added before the damage is worked out, so fall-off includes this segment, while remaining
      // reflects only what was passed through earlier.
      travelled += hit->distance;
      std::string_view surface;
      if (hit->hitbox) {
        const bool armour = s.damage_perk && scene.has_armorvest(hit->pawn);
        out.damage.push_back({hit->pawn, w.label, s.entity, hit_damage(w, travelled, remaining, hit->location, armour),
                              hit->location});
        if (scene.confirms_hit(s.entity, hit->pawn)) out.confirmed.push_back({s.entity, hit->location == 0});
        // Only world surfaces are counted, so a pawn hit through another pawn alone is not
        // reported as penetrated.
        if (surfaces > 0) out.penetrated.push_back({s.entity, hit->pawn});
        excluded.push_back(hit->pawn);
        surface = "flesh";
      } else {
        surfaces += 1;
        surface = hit->surface;
      }
      // Unknown surface names use entry 0. Without a table the depth is 0 and the pellet stops
      // here.
      const std::size_t index = terrain::surface_index(surface).value_or(0);
      const float depth = (frame.table ? frame.table->depth_for(w.penetrate_type, index) : 0.0f) * factor;
      if (w.penetrate_type == 0 || !(depth > 0.0f)) break;
      const float reach = depth * kInch;
      // Finds the far side by tracing back from the deepest point the bullet could reach. With
      // depth 10 in, a back ray that meets the surface after 6 in means 4 in of material and costs
      // 0.4 of the bullet.
      const glm::vec3 start = point + *dir * reach;
      auto exit = scene.exit_distance(s.entity, start, -*dir, reach, hit->entity);
      if (!exit || !(*exit > 0.0f)) break;
      const glm::vec3 exit_point = start - *dir * *exit;
      const float thickness = glm::distance(point, exit_point);
      remaining -= (thickness / kInch) / depth;
      if (eng::log::enabled(eng::log::Level::Debug))
        eng::log::debug("bullet: through {} ({:.1f} of {} units), {:.0f}% left", surface, thickness / kInch,
                        base::format_plain(depth), std::max(remaining, 0.0f) * 100.0f);
      if (remaining <= 0.0f) break;
      travelled += thickness + kExitStep;
      // Starts just beyond the exit so that the next trace does not meet the same surface again.
      seg = exit_point + *dir * kExitStep;
    }
    // One path is recorded per shot, from the first pellet, but a ShotFired for each pellet
    // traced.
    if (i == 0) out.paths.push_back({s.entity, origin, end});
    out.shots.push_back(
        {record, s.entity, origin, first_point.value_or(far_end), first_normal, first_point && first_body,
         first_point && !first_body});
  }
}

void fire_shooter(const FireFrame& frame, Shooter& s, const ShotScene& scene, FireEvents& out) {
  // These pointers are dereferenced without further checks from here on, including in
  // advance_weapon.
  if (!s.state || !s.state->stats || !s.mover || !s.view) return;
  if (!advance_weapon(frame, s)) return;
  WeaponState& st = *s.state;
  const WeaponStats& w = *st.active();

  // 11, 12. Spread and the first draws.
  const float spread =
      (s.free_aim ? s.free_aim->spread : weapon_spread_with(st, s.mover->stance, frame.tunables)) * kDeg;
  const float r = frame.uniform();
  const float theta = frame.uniform() * 2.0f * kPi;

  // 13. Origin and aim.
  glm::vec3 origin(0.0f);
  glm::quat aim(1, 0, 0, 0);
  if (s.free_aim) {
    origin = s.free_aim->origin;
    aim = s.free_aim->aim_rotation;
  } else {
    origin = s.position + glm::vec3(0, s.mover->eye_height, 0) + lean_eye_offset(s.view->yaw, s.mover->lean);
    aim = glm::angleAxis(s.view->yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(s.view->pitch, glm::vec3(1, 0, 0));
    // The scope's aim applies only at nearly full aim; a direction that can't be normalised leaves
    // the view's aim in place.
    if (frame.scope_aim && s.local_player && st.ads >= 0.99f)
      if (auto d = unit_vector(*frame.scope_aim)) aim = rotation_to(*d);
  }
  if (s.laser_ray && st.laser >= 0.5f) {
    const glm::vec3 p = s.laser_ray->origin;
    // The shot starts at the laser only if the line from the eye is clear, so a muzzle poking
    // through a wall can't fire from beyond it. The laser's direction is used either way.
    if (p == origin || scene.clear_line(origin, p)) origin = p;
    aim = rotation_to(unit_vector(s.laser_ray->direction).value_or(glm::vec3(0, 0, -1)));
  }

  // 14. The first pellet's spread.
  const glm::quat first = aim * spread_rotation(r, theta, spread);

  // 15. Recoil.
  if (st.burst_count == 1)
    st.reduced_kick_left = (st.ads >= 1.0f ? w.ads_reduced_kick_bullets : w.hip_reduced_kick_bullets) * w.fire_time +
                           w.fire_delay;
  // The window opened by the first round is counted down in step 6: 3 bullets at a fire time of
  // 0.1 and no delay give 0.3 s, during which a percentage of 40 scales the kick by 0.4.
  const float k = st.reduced_kick_left > 0.0f
                      ? (st.ads >= 1.0f ? w.ads_reduced_kick_percent : w.hip_reduced_kick_percent) * 0.01f
                      : 1.0f;
  const float scale = s.free_aim ? s.free_aim->kick_scale : 1.0f;
  const auto& vp = st.ads >= 1.0f ? w.ads_view_kick_pitch : w.hip_view_kick_pitch;
  const auto& vy = st.ads >= 1.0f ? w.ads_view_kick_yaw : w.hip_view_kick_yaw;
  const float u1 = frame.uniform(), u2 = frame.uniform();
  // View kick replaces the current speed, whereas gun kick below adds to it and so builds up over
  // rapid shots. The free-aim scale affects the view only.
  st.view_kick_velocity = {(vp[0] + u1 * (vp[1] - vp[0])) * 100.0f * k * scale,
                           (vy[0] + u2 * (vy[1] - vy[0])) * 100.0f * k * scale};
  const auto& g = st.ads > 0.0f ? w.ads_gun_kick : w.hip_gun_kick;
  const float u3 = frame.uniform(), u4 = frame.uniform();
  st.gun_kick_velocity[0] += (g[0] + u3 * (g[1] - g[0])) * k;
  st.gun_kick_velocity[1] += (g[2] + u4 * (g[3] - g[2])) * k;
  // Added after this shot's spread was taken, so it widens the following shots.
  if (st.ads < 1.0f) st.bloom = std::min(st.bloom + w.spread_fire_add, 1.0f);

  // 16. Launchers hand the shot over.
  if (frame.is_launcher && frame.is_launcher(w.name)) {
    // A launch follows the aim without spread, and its round and recoil are already spent. The
    // shot event ends at its own origin with both hit flags false, as nothing was traced.
    out.launches.push_back({w.name, s.entity, origin, aim * glm::vec3(0, 0, -1), s.view->yaw});
    out.shots.push_back({active_ref(st), s.entity, origin, origin, glm::vec3(0, 1, 0), false, false});
    return;
  }

  // 17 to 19. Pellets.
  trace_shot(frame, s, w, scene, origin, aim, first, spread, out);
}

}  // namespace weapons
