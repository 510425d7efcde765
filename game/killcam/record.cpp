/*
 * Keeps a rolling history of recent shots, blasts, kills and world snapshots, and answers
 * questions about a past moment from it. killcam_recorder feeds it: it stores new messages on each
 * call and adds a Frame when one is due. Readers turn a time into a Sample, two neighbouring
 * frames plus a fraction, and pass that to the interpolate functions. Samples and returned kill
 * pointers point into History, so they must not outlive the entries that trimming drops from the
 * front. That trimming and the newest-first searches rely on entries being appended in time order.
 */
#include "game/killcam/record.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/explosives/defs.hpp"
#include "game/explosives/explosives.hpp"
#include "game/grenades/grenades.hpp"
#include "game/grenades/live.hpp"
#include "game/loadout/loadout.hpp"
#include "game/melee/melee.hpp"
#include "game/models/anim_player.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/weapons/state.hpp"

namespace killcam::record {
namespace {

glm::vec3 lerp(glm::vec3 a, glm::vec3 b, float w) { return a + (b - a) * w; }
float lerp(float a, float b, float w) { return a + (b - a) * w; }

// Returns a pointer into the frame itself, or null when the entity was not in that snapshot;
// callers use the null to tell who appeared or vanished between frames.
const PawnSnap* find_pawn(const Frame& f, eng::Entity e) {
  for (const PawnSnap& p : f.pawns)
    if (p.pawn == e) return &p;
  return nullptr;
}
const ObjectSnap* find_object(const Frame& f, eng::Entity e) {
  for (const ObjectSnap& o : f.objects)
    if (o.object == e) return &o;
  return nullptr;
}

}  // namespace

// Expects unit quaternions. For a dot of 0.5, theta is 60 degrees, and at w = 0.5 both inputs get
// weight sin 30 / sin 60, about 0.577.
glm::quat slerp_short(glm::quat a, glm::quat b, float w) {
  float d = glm::dot(a, b);
  // q and -q are the same rotation, so flipping one sign when the dot is negative makes the blend
  // take the shorter arc.
  if (d < 0.0f) {
    b = -b;
    d = -d;
  }
  // Nearly equal rotations make sin(theta) approach zero, and the division below would blow up. A
  // normalised linear blend is indistinguishable at that angle.
  if (d > 0.9999999f) return glm::normalize(a * (1.0f - w) + b * w);
  const float theta = std::acos(std::min(d, 1.0f));
  const float s = std::sin(theta);
  return a * (std::sin((1.0f - w) * theta) / s) + b * (std::sin(w * theta) / s);
}

// Damage is handled before kills so that a fatal hit arriving in the same batch is already in
// last_damage when its kill looks up weapon and hit location.
void record_messages(History& h, float now, const std::vector<weapons::ShotFired>& shots,
                     const std::vector<grenades::Exploded>& blasts, const std::vector<combat::Damage>& damage,
                     const std::vector<combat::Killed>& kills) {
  for (const auto& s : shots) h.shots.push_back({now, s});
  for (const auto& b : blasts) h.blasts.push_back({now, b});
  // One entry per victim, overwritten by each hit, so the last hit in the batch wins.
  for (const auto& d : damage) h.last_damage[d.victim] = {d.weapon, static_cast<std::uint8_t>(d.location)};
  for (const auto& k : kills) {
    // Deaths with no attacker, and self-inflicted ones, never become kill records.
    if (!k.attacker || *k.attacker == k.victim) continue;
    KillRecord r{k.victim, *k.attacker, {}, now, false};
    if (auto it = h.last_damage.find(k.victim); it != h.last_damage.end()) {
      r.weapon = it->second.first;
      // Location 0 is the one counted as a headshot. With no damage entry for the victim the flag
      // stays false.
      r.headshot = it->second.second == 0;
    }
    // Damage that names no weapon (a networked guest hears only how much it
    // was hurt) leaves the kill's own.
    if (r.weapon.empty()) r.weapon = k.weapon;
    h.kills.push_back(std::move(r));
  }
  while (!h.shots.empty() && h.shots.front().time < now - kFrameKeep) h.shots.pop_front();
  while (!h.blasts.empty() && h.blasts.front().time < now - kFrameKeep) h.blasts.pop_front();
  while (!h.kills.empty() && h.kills.front().time < now - kKillKeep) h.kills.pop_front();
}

// Not a pure query: returning true also books the next sample time, so ask once per tick. The next
// time counts from now, not from the missed deadline, so a long stall yields one frame and not a
// burst of catch-up frames.
bool snapshot_due(History& h, float now) {
  if (now < h.next_sample) return false;
  h.next_sample = now + kFrameInterval;
  return true;
}

void add_frame(History& h, Frame frame) {
  // Read before the move below, since the frame is handed over to the deque.
  const float now = frame.time;
  h.frames.push_back(std::move(frame));
  while (!h.frames.empty() && h.frames.front().time < now - kFrameKeep) h.frames.pop_front();
}

// Brackets t between the first frame strictly later than it and the one before. With frames at
// 10.0 and 10.1, t = 10.025 gives a fraction of 0.25. Empty when t is at or past the newest frame,
// or when there are no frames.
std::optional<Sample> killcam_history_sample(const History& h, float t) {
  const auto it = std::find_if(h.frames.begin(), h.frames.end(), [t](const Frame& f) { return f.time > t; });
  if (it == h.frames.end()) return std::nullopt;
  Sample s;
  s.after = &*it;
  // A t older than the whole history uses the oldest frame on both sides.
  s.before = it == h.frames.begin() ? &*it : &*std::prev(it);
  // The floor avoids dividing by zero when both sides are the same frame.
  const float span = std::max(s.after->time - s.before->time, 0.0001f);
  s.fraction = std::min(std::max((t - s.before->time) / span, 0.0f), 1.0f);
  return s;
}

// Holds on the newest frame once t runs past the recording, so the result is empty only when no
// frame exists.
std::optional<Sample> sample_or_newest(const History& h, float t) {
  if (auto s = killcam_history_sample(h, t)) return s;
  if (h.frames.empty()) return std::nullopt;
  return Sample{&h.frames.back(), &h.frames.back(), 0.0f};
}

// A pawn present in just one of the two frames is shown as it was there, because that snapshot
// stands in for both ends. Values that can't be blended come from the earlier frame.
std::optional<PawnSnap> interpolate_pawn(const Sample& s, eng::Entity pawn) {
  const PawnSnap* a = find_pawn(*s.before, pawn);
  const PawnSnap* b = find_pawn(*s.after, pawn);
  if (!a && !b) return std::nullopt;
  if (!a) a = b;
  if (!b) b = a;
  const float w = s.fraction;
  PawnSnap out = *a;  // pawn, weapon and its spec, state, shots, clip B, melee, dead
  // A jump of kTeleport or more is not smoothed, as that would slide the pawn across the map; it
  // snaps to the later position past the halfway point.
  if (glm::distance(a->position, b->position) < kTeleport)
    out.position = lerp(a->position, b->position, w);
  else
    out.position = w <= 0.5f ? a->position : b->position;
  constexpr float kPi = std::numbers::pi_v<float>;
  // Turns the shorter way round. From yaw 3.0 to -3.0, the sum is -2.858, wrapped to 3.425, and
  // minus pi that leaves a turn of +0.283 instead of -6.0. The result is not wrapped back into a
  // fixed range.
  float d = std::fmod(b->view_yaw - a->view_yaw + kPi, 2.0f * kPi);
  // fmod keeps the sign of its first argument, so negatives need lifting into 0 to 2 pi.
  if (d < 0.0f) d += 2.0f * kPi;
  out.view_yaw = a->view_yaw + w * (d - kPi);
  out.view_pitch = lerp(a->view_pitch, b->view_pitch, w);
  out.eye_height = lerp(a->eye_height, b->eye_height, w);
  out.ads = lerp(a->ads, b->ads, w);
  out.view_kick = a->view_kick + (b->view_kick - a->view_kick) * w;
  out.blend = lerp(a->blend, b->blend, w);
  out.lean = lerp(a->lean, b->lean, w);
  out.body_rotation = slerp_short(a->body_rotation, b->body_rotation, w);
  // Clip time is blended only within one clip running forward. If the clip changed, or its time
  // went back as on a loop or restart, blending would play it in reverse, so clip and time switch
  // together past halfway.
  if (a->clip_a && a->clip_a == b->clip_a && b->time_a >= a->time_a) {
    out.time_a = lerp(a->time_a, b->time_a, w);
  } else if (w > 0.5f) {
    out.clip_a = b->clip_a;
    out.time_a = b->time_a;
  }
  return out;
}

// The third value is the displacement between the two frames, not a speed per second. It is zero
// when the object is in only one of them.
std::optional<ObjectAt> interpolate_object(const Sample& s, eng::Entity object) {
  const ObjectSnap* a = find_object(*s.before, object);
  const ObjectSnap* b = find_object(*s.after, object);
  if (!a && !b) return std::nullopt;
  if (!a || !b) {
    const ObjectSnap* one = a ? a : b;
    return ObjectAt{one->position, one->rotation, glm::vec3(0.0f)};
  }
  return ObjectAt{lerp(a->position, b->position, s.fraction), slerp_short(a->rotation, b->rotation, s.fraction),
                  b->position - a->position};
}

// Works in two steps: find the attacker's newest blast near the kill, then the attacker's recorded
// object closest to it. A kill at 20.0 accepts blasts from 19.0 to 20.1.
std::optional<eng::Entity> find_explosive(const History& h, const KillRecord& k) {
  const BlastRecord* blast = nullptr;
  for (auto it = h.blasts.rbegin(); it != h.blasts.rend() && !blast; ++it)
    if (it->blast.attacker == k.attacker && it->time >= k.time - 1.0f && it->time <= k.time + 0.1f) blast = &*it;
  if (!blast) return std::nullopt;
  const ObjectSnap* nearest = nullptr;
  float best = 0.0f;
  int looked = 0;
  // Looks back over several frames because the object may already be gone from the latest one.
  // Frames too late for the blast are skipped without using up the four.
  for (auto it = h.frames.rbegin(); it != h.frames.rend() && looked < 4; ++it) {
    if (it->time > blast->time + 0.1f) continue;
    ++looked;
    for (const ObjectSnap& o : it->objects) {
      if (o.owner != k.attacker) continue;
      const float d = glm::distance(o.position, blast->blast.position);
      if (!nearest || d < best) {
        nearest = &o;
        best = d;
      }
    }
  }
  // Even the nearest object is rejected when it lies too far from the blast to have caused it.
  if (nearest && best < 2.4384f) return nearest->object;
  return std::nullopt;
}

std::optional<StreakSource> streak_source_of(std::string_view weapon) {
  if (weapon == "cobra_20mm_mp" || weapon == "cobra_ffar_mp" || weapon == "hind_ffar_mp") return StreakSource::Helicopter;
  if (weapon == "sentry_minigun_mp") return StreakSource::Sentry;
  return std::nullopt;
}

// Walks back from the kill and stops at the first frame holding a matching gun of the attacker.
// Among several in that frame, the one nearest the victim wins, with no distance limit.
std::optional<eng::Entity> find_streak_source(const History& h, const KillRecord& k) {
  const auto kind = streak_source_of(k.weapon);
  if (!kind) return std::nullopt;
  for (auto it = h.frames.rbegin(); it != h.frames.rend(); ++it) {
    if (it->time > k.time) continue;
    const PawnSnap* victim = nullptr;
    for (const PawnSnap& p : it->pawns)
      if (p.pawn == k.victim) victim = &p;
    const StreakSnap* nearest = nullptr;
    float best = 0.0f;
    for (const StreakSnap& s : it->streaks) {
      if (s.owner != k.attacker || s.kind != *kind) continue;
      // If the victim is not in this frame, all distances are 0 and the first match is kept.
      const float d = victim ? glm::distance(s.position, victim->position) : 0.0f;
      if (!nearest || d < best) {
        nearest = &s;
        best = d;
      }
    }
    if (nearest) return nearest->source;
  }
  return std::nullopt;
}

std::optional<glm::vec3> interpolate_streak(const Sample& s, eng::Entity source) {
  const auto find = [&](const Frame& f) -> const StreakSnap* {
    for (const StreakSnap& x : f.streaks)
      if (x.source == source) return &x;
    return nullptr;
  };
  const StreakSnap* a = find(*s.before);
  const StreakSnap* b = find(*s.after);
  if (a && b) return lerp(a->position, b->position, s.fraction);
  if (a || b) return (a ? a : b)->position;
  return std::nullopt;
}

// Both ends of the range are inclusive, and null means no kill fell inside it.
const KillRecord* newest_kill_between(const History& h, float from, float to) {
  for (auto it = h.kills.rbegin(); it != h.kills.rend(); ++it)
    if (it->time >= from && it->time <= to) return &*it;
  return nullptr;
}

void killcam_recorder(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  std::vector<weapons::ShotFired> shots;
  for (const auto& m : world.read<weapons::ShotFired>()) shots.push_back(m);
  std::vector<grenades::Exploded> blasts;
  for (const auto& m : world.read<grenades::Exploded>()) blasts.push_back(m);
  std::vector<combat::Damage> damage;
  for (const auto& m : world.read<combat::Damage>()) damage.push_back(m);
  std::vector<combat::Killed> kills;
  for (const auto& m : world.read<combat::Killed>()) kills.push_back(m);
  auto& history = world.resource_mut<History>();
  record_messages(history, now, shots, blasts, damage, kills);
  // Messages above are stored even when no frame is due, so events between snapshots are not lost.
  if (!snapshot_due(history, now)) return;

  Frame frame;
  frame.time = now;
  // Components taken as pointers may be absent; the pawn is still recorded, with those fields left
  // at their defaults.
  for (auto [e, pawn, tf, view, mover, state, kit, dead] :
       world.query<combat::Pawn, const eng::Transform*, const movement::ViewAngles*, const movement::Mover*,
                   const weapons::WeaponState*, const loadout::Loadout*, const movement::Dead*>()) {
    PawnSnap p;
    p.pawn = e;
    if (tf) p.position = tf->translation;
    if (view) {
      p.view_yaw = view->yaw;
      p.view_pitch = view->pitch;
    }
    if (mover) {
      p.eye_height = mover->eye_height;
      p.lean = mover->lean;
    }
    if (state) {
      p.weapon_state = static_cast<std::uint8_t>(state->busy);
      p.shots = state->shots;
      p.ads = state->ads;
      p.view_kick = {state->view_kick[0], state->view_kick[1]};
      p.weapon = state->stats;
      // Spec and camo are filled only when the loadout has a slot for the weapon now in hand.
      if (kit)
        if (const auto* gun = loadout::loadout_slot_of_def(*kit, state->stats.get())) {
          p.weapon_spec = gun->spec;
          p.weapon_camo = gun->camo;
        }
    }
    if (const auto* swing = world.get<melee::Melee>(e)) {
      p.melee_start = swing->started_at;
      p.melee_kind = swing->kind;
    }
    p.dead = dead != nullptr;
    // The animation lives on the body's root entity, not on the pawn, hence the second lookup.
    if (const auto* body = world.get<thirdperson::Body>(e))
      if (const auto* anim = world.get<models::AnimPlayer>(body->root)) {
        if (const auto* btf = world.get<eng::Transform>(body->root)) p.body_rotation = btf->rotation;
        p.clip_a = anim->clip;
        p.time_a = anim->time;
        p.clip_b = anim->prev_clip;
        p.value_b = anim->prev_time;
        p.blend = anim->blend;
      }
    frame.pawns.push_back(std::move(p));
  }
  const auto* grenade_defs = world.try_resource<grenades::GrenadeDefs>();
  for (auto [e, g, tf] : world.query<combat::LiveGrenade, eng::Transform>()) {
    // An unknown kind still gets recorded, with an empty model name, so position searches can find
    // it.
    const auto* def = grenade_defs ? grenade_defs->find(g.kind) : nullptr;
    frame.objects.push_back({e, g.thrower, def ? def->model : std::string(), tf.translation, tf.rotation});
  }
  const auto* explosive_defs = world.try_resource<weapons::ExplosiveDefs>();
  // Placed explosives share the object list with grenades, which lets find_explosive match either.
  for (auto [e, x, tf] : world.query<explosives::Explosive, eng::Transform>()) {
    const auto* def = explosive_defs ? explosive_defs->find(x.weapon) : nullptr;
    frame.objects.push_back({e, x.owner, def ? def->model : std::string(), tf.translation, tf.rotation});
  }
  for (auto [e, gun, tf] : world.query<StreakGun, eng::Transform>())
    frame.streaks.push_back({e, gun.owner, gun.kind, tf.translation});
  add_frame(history, std::move(frame));
}

}  // namespace killcam::record
