// The record of recent kills and blasts, and how a death becomes a waiting
// ragdoll: its push and its delay.
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/grenades/exploded.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/ragdoll/ragdoll.hpp"
#include "game/ragdoll/systems.hpp"
#include "game/weapons/offhand_icons.hpp"

namespace ragdoll {
namespace {

// The particles a shot in each hit location pushes.
std::span<const std::uint8_t> pushed_particles(std::uint8_t location) {
  // The numbers are rows of kParticleTable: 2 is j_head, 1 j_spine4, 0 j_mainroot, 10 and 13 the
  // two knees. The arrays are static because the returned span points into them.
  static constexpr std::uint8_t kHead[] = {2}, kNeck[] = {2, 1}, kUpper[] = {1}, kLower[] = {1, 0}, kLegs[] = {10, 13};
  switch (location) {
    case 0: return kHead;
    case 1: return kNeck;
    case 2: return kUpper;
    case 3: return kLower;
    case 4: return kLegs;
    default: return {};
  }
}

}  // namespace

// A later kill of the same victim replaces the earlier one. Blasts are stamped with `now` and not
// their own time, and only their radius is scaled by kInch. Old entries are dropped after the new
// ones go in: blasts at an age of 1 second, kills at 10.
void record_recent(Recent& recent, std::vector<KillSeen> kills, const std::vector<Blast>& blasts_inches, float now) {
  for (KillSeen& k : kills) recent.kills[k.victim] = KillRecord{std::move(k.weapon), k.killer, now, k.location};
  for (const Blast& b : blasts_inches) recent.blasts.push_back({now, b.position, b.radius * kInch});
  std::erase_if(recent.blasts, [&](const Blast& b) { return !(now - b.time < 1.0f); });
  std::erase_if(recent.kills, [&](const auto& kv) { return now - kv.second.time >= 10.0f; });
}

bool explosive_death(std::string_view weapon) {
  static constexpr std::string_view kExplosives[] = {"C4", "M203", "RPG-7", "GP-25", "Claymore", "Rifle Grenade"};
  if (weapons::grenade_hud_icon(weapon)) return true;
  for (std::string_view e : kExplosives)
    if (weapon == e) return true;
  return killstreaks::streak_death_cause(weapon).has_value();
}

// The notify time is a fraction of the clip. A 2 second clip without the notify waits 0.2 + 0.35 *
// 2 = 0.9 seconds; with the notify at 0.5 it waits 1.2.
float death_delay(bool explosive, bool mantling, const std::optional<ClipTiming>& clip) {
  if (explosive || mantling) return 0.0f;
  if (!clip) return 0.2f;
  return 0.2f + clip->start_ragdoll.value_or(0.35f) * clip->length;
}

// A blast in reach takes precedence over the shot, and only the nearest counts. For a radius of 4
// the reach is 1.5 * 4 + 1.2192 = 7.2192.
Points death_impulses(const std::vector<Blast>& blasts, glm::vec3 victim, bool explosive,
                      const std::optional<KillPush>& kill) {
  Points push{};
  const Blast* nearest = nullptr;
  float nearest_d = 0.0f;
  for (const Blast& b : blasts) {
    const float d = glm::distance(b.position, victim);
    // Written as a negated test so that a NaN distance also skips the blast.
    if (!(d < 1.5f * b.radius + 1.2192f)) continue;
    if (!nearest || d < nearest_d) {
      nearest = &b;
      nearest_d = d;
    }
  }
  if (nearest) {
    // A shot death beside a blast gets no push at all.
    if (!explosive) return push;
    const glm::vec3 h = horizontal_unit(victim - nearest->position);
    // Strength falls with distance but not below 0.3: radius 4 at distance 2 gives 0.5, a speed of
    // 4.826. The kInch floor keeps a zero radius from dividing by zero.
    const float s = std::clamp(1.0f - nearest_d / std::max(nearest->radius, kInch), 0.3f, 1.0f);
    const glm::vec3 v = glm::normalize(glm::vec3(h.x, 0.8f, h.z)) * (9.652f * s);
    push.fill(v);
    return push;
  }
  if (!kill) return push;
  const glm::vec3 dir = horizontal_unit(victim - kill->killer_position);
  // The upward 0.5 keeps the vector from being zero, so it can be normalised even when the killer
  // stands at the victim's position; the push then goes straight up.
  const glm::vec3 v = glm::normalize(glm::vec3(dir.x, 0.5f, dir.z)) * 3.048f;
  for (std::uint8_t i : pushed_particles(kill->location)) push[i] = v;
  return push;
}

std::optional<ClipTiming> playing_clip_timing(const models::AnimPlayer* player) {
  if (!player || !player->clip) return std::nullopt;
  const drelk::DecodedAnim& clip = *player->clip;
  ClipTiming t;
  // 60 frames at 30 per second give 2 seconds. A clip with no frame rate gets length 0, which
  // leaves only the fixed 0.2 in death_delay.
  t.length = clip.framerate > 0.0f ? static_cast<float>(clip.numframes) / clip.framerate : 0.0f;
  for (const drelk::AnimNotify& n : clip.notifies)
    if (n.name == "start_ragdoll") {
      t.start_ragdoll = n.time;
      break;
    }
  return t;
}

// A kill without an attacker is stored with a null entity, which begin_ragdolls takes as no shot
// push. record_recent is called even when there are no events, because it also clears out old
// entries. A kill recorded after begin_ragdolls has handled the body comes too late to change its
// push or delay.
void record_recent_deaths(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  std::vector<KillSeen> kills;
  for (const combat::Killed& k : world.read<combat::Killed>())
    kills.push_back({k.victim, k.weapon, k.attacker.value_or(eng::Entity{}), static_cast<std::uint8_t>(k.location)});
  std::vector<Blast> blasts;
  for (const grenades::Exploded& x : world.read<grenades::Exploded>()) blasts.push_back({now, x.position, x.radius});
  record_recent(world.resource_mut<Recent>(), std::move(kills), blasts, now);
}

void begin_ragdolls(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const Recent& recent = world.resource<Recent>();
  auto cmds = world.commands();
  for (auto [pawn, body, mover, tf] :
       world.query<thirdperson::Body, movement::Mover, const eng::GlobalTransform*>(eng::With<movement::Dead>{})) {
    const eng::Entity b = body.root;
    const auto* skeleton = world.get<models::Skeleton>(b);
    // This check makes a death start one ragdoll: later runs find the body already waiting or limp
    // and keep its first push and due time.
    if (!skeleton || world.has<Pending>(b) || world.has<Ragdoll>(b)) continue;
    // Every particle needs its bone. A body lacking one is passed over without a mark, so it is
    // tried again on the next run.
    bool all_bones = true;
    for (const ParticleRow& row : kParticleTable) all_bones = all_bones && models::skeleton_bone_entity(*skeleton, row.bone);
    if (!all_bones) continue;

    const auto it = recent.kills.find(pawn);
    const KillRecord* record = it != recent.kills.end() ? &it->second : nullptr;
    const std::string_view weapon = record ? std::string_view(record->weapon) : std::string_view();
    const bool explosive = explosive_death(weapon);
    const float delay =
        death_delay(explosive, mover.mantling(), playing_clip_timing(world.get<models::AnimPlayer>(b)));

    const glm::vec3 victim = tf ? tf->translation() : glm::vec3(0.0f);
    std::optional<KillPush> kill;
    if (record && !record->killer.is_null()) {
      const auto* killer_tf = world.get<eng::GlobalTransform>(record->killer);
      // A killer without a transform is placed at the victim, which turns the shot's push straight
      // upward.
      kill = KillPush{killer_tf ? killer_tf->translation() : victim, record->location};
    }
    // The push is worked out now, from where everyone stands at this moment; the delay moves only
    // the time at which the ragdoll is due.
    cmds.entity(b).insert(Pending{death_impulses(recent.blasts, victim, explosive, kill), std::nullopt, now + delay});
  }
}

}  // namespace ragdoll
