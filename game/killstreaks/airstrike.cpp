// The airstrike's run on the match clock: jets released, flown and gone,
// bombs dropped, falling and bursting, bomblets cast along the flight line
// and their damage to the pawns around each landing point.
#include "game/killstreaks/airstrike.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/random.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/fx/fx.hpp"
#include "game/killstreaks/heli_vehicle.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/modes/objectives.hpp"
#include "game/camera_shake/camera_shake.hpp"

namespace killstreaks::airstrike {
namespace {

constexpr float kInch = 0.0254f;
constexpr float kHalfPass = 609.6f;          // 24,000 inches
constexpr float kBombSpeed = 118.533325f;    // metres per second along the heading
// 400 * 1.05 * 1.05 is 441 inches, which is the fall that bomb_position gives at kBurstDelay. A
// change to that delay or to the 400 there must change this too, or the burst shows away from the
// falling model.
constexpr float kBurstFall = 11.201398f;     // metres fallen at the burst
constexpr float kBombletReach = 254.0f;      // 10,000 inches
constexpr float kDamageReach = 512.0f;       // inches
constexpr std::string_view kLogTarget = "tarnwick::killstreaks::airstrike";
constexpr std::string_view kJetModel = "vehicle_mig29_desert";
constexpr std::string_view kBombModel = "projectile_cbu97_clusterbomb";

eng::physics::QueryFilter sight_filter() { return eng::physics::QueryFilter::layers(kBombletMask); }

// Whether a solid ray from `a` towards `b` meets something before b (less 1 inch).
bool blocked(const eng::physics::SpatialQuery& space, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = b - a;
  const float len = glm::length(d);
  if (!(len > 0.0f)) return false;
  // The ray ends an inch short so that a surface on which b itself lies does not count as cover.
  const float reach = len - kInch;
  if (!(reach > 0.0f)) return false;
  return space.cast_ray({a, d / len, reach, true}, sight_filter()).has_value();
}

// Spawns a strike model at `at` facing along the strike, or none when no
// loaded zone holds it.
std::optional<eng::Entity> spawn_strike_model(eng::World& world, std::string_view name, glm::vec3 at,
                                              glm::vec3 heading) {
  eng::Transform tf = eng::Transform::from_translation(at);
  tf.rotation = heading_rotation(heading);
  return streak_model_from_zone(world, name, tf);
}

glm::vec3 turn_about_up(glm::vec3 v, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

}  // namespace


std::string airstrike_log_line(glm::vec3 target, float delay) {
  return fmt::format("airstrike: called at Wrenfall {}, starting in {:.1f} s", wrenfall_point(target), delay);
}


// Draws three times: the heading, then the gaps before the second and third jet. The new start is
// at least kStrikeSpacing after every listed one, so the list stays sorted by start. A call at 5 s
// behind a strike that also started at 5 s begins at 15.5 s.
void queue_airstrike(Airstrikes& strikes, eng::Entity owner, glm::vec3 target, float now, Draws& draws) {
  Strike s;
  s.owner = owner;
  s.target = target;
  const float a = 2.0f * std::numbers::pi_v<float> * draws.next();
  s.heading = {std::cos(a), 0.0f, -std::sin(a)};
  s.start = now;
  for (const Strike& other : strikes.strikes) s.start = std::max(s.start, other.start + kStrikeSpacing);
  eng::log::info_to(kLogTarget, "{}", airstrike_log_line(target, s.start - now));
  s.jet_times[0] = s.start + 2.0f;
  s.jet_times[1] = s.jet_times[0] + 1.5f + draws.next();
  s.jet_times[2] = s.jet_times[1] + 1.5f + draws.next();
  strikes.strikes.push_back(std::move(s));
}

glm::quat heading_rotation(glm::vec3 heading) {
  // The shortest arc from +X to a horizontal heading is a turn about world up.
  return glm::angleAxis(std::atan2(-heading.z, heading.x), glm::vec3(0.0f, 1.0f, 0.0f));
}

// Both ends share one height, so the jet flies level: 21.59 m above the target, plus up to 12.7 m
// for the first jet and 5.08 m for the others. The sideways shifts run along the world's x and z,
// not the heading, up to 100 inches at the start and 150 at the end.
std::pair<glm::vec3, glm::vec3> jet_pass(glm::vec3 target, glm::vec3 heading, std::size_t index,
                                         std::array<float, 5> r) {
  const float spread = index == 0 ? 500.0f : 200.0f;
  const float h = (850.0f + r[0] * spread) * kInch;
  const glm::vec3 from = target - heading * kHalfPass +
                         glm::vec3((r[1] * 200.0f - 100.0f) * kInch, h, (r[2] * 200.0f - 100.0f) * kInch);
  const glm::vec3 to = target + heading * kHalfPass +
                       glm::vec3((r[3] * 300.0f - 150.0f) * kInch, h, (r[4] * 300.0f - 150.0f) * kInch);
  return {from, to};
}

// The weight 0.3854166 is 18,500 / 48,000 and also kDropDelay / kPassSeconds, so the bomb appears
// where the jet is at that moment. Before the random shifts that is 139.7 m short of the target,
// and the burst, 124.46 m further on, is 15.24 m short of it.
glm::vec3 drop_point(const StrikeJet& jet) { return jet.from * 0.6145834f + jet.to * 0.3854166f; }

glm::vec3 bomb_position(glm::vec3 drop, glm::vec3 heading, float d) {
  return drop + heading * (kBombSpeed * d) - glm::vec3(0.0f, 400.0f * d * d * kInch, 0.0f);
}

glm::vec3 burst_point(glm::vec3 drop, glm::vec3 heading) {
  return drop + heading * (kBombSpeed * kBurstDelay) - glm::vec3(0.0f, kBurstFall, 0.0f);
}

// Later bomblets fly flatter: k = 0 dives at 55 degrees and k = 11 at about 9.2, so from 10 m up
// the first lands about 7 m ahead and the last about 62 m. The draw swings the path by up to 5
// degrees to either side.
glm::vec3 bomblet_direction(glm::vec3 heading, std::uint32_t k, float u) {
  const float deg = std::numbers::pi_v<float> / 180.0f;
  const glm::vec3 h = turn_about_up(heading, (u * 10.0f - 5.0f) * deg);
  const float p = (55.0f - 4.1666665f * static_cast<float>(k)) * deg;
  return glm::normalize(h * std::cos(p) - glm::vec3(0.0f, std::sin(p), 0.0f));
}

std::vector<BombletHit> bomblet_damage(const eng::physics::SpatialQuery& space, glm::vec3 p,
                                       std::span<const PawnAt> pawns) {
  std::vector<BombletHit> out;
  for (const PawnAt& pawn : pawns) {
    const glm::vec3 t = pawn.feet;
    const glm::vec3 chest = t + glm::vec3(0.0f, 1.016f, 0.0f);
    float d = glm::distance(p, chest) / kInch;
    if (!(d <= kDamageReach)) continue;
    if (blocked(space, p, chest)) continue;
    // The ray starts an inch above the feet, clear of the floor, and looks up to 129 inches. A
    // roofed pawn skips the high test below, so its distance is not stretched.
    const bool roofed =
        space.cast_ray({t + glm::vec3(0.0f, kInch, 0.0f), {0.0f, 1.0f, 0.0f}, 3.2512f, true}, sight_filter())
            .has_value();
    // Without a roof, a second line runs from 130 inches above the feet to 114 inches above the
    // burst. If something cuts it, the distance counts fourfold: 100 inches gives 200 - 170 * 400
    // / 512 = 67.2 instead of 166.8, and beyond 128 inches the pawn is spared.
    if (!roofed && blocked(space, t + glm::vec3(0.0f, 3.302f, 0.0f), p + glm::vec3(0.0f, 2.8956f, 0.0f))) {
      d *= 4.0f;
      if (d > kDamageReach) continue;
    }
    out.push_back({pawn.pawn, 200.0f - 170.0f * d / kDamageReach});
  }
  return out;
}

void airstrike_step(eng::World& world, Airstrikes& strikes, float now, Draws& draws) {
  if (strikes.strikes.empty()) return;
  const auto& space = world.resource<eng::physics::SpatialQuery>();
  auto& sfx = world.resource_mut<audio::Sfx>();

  // Stays empty on a network guest, where the bomblets still fly, sound and use up draws but find
  // nobody to damage. The feet are read once, so bomblets landing in the same step meet the same
  // positions.
  std::vector<PawnAt> pawns;
  if (match::not_net_guest(world))
    for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>(eng::Without<movement::Dead>{}))
      pawns.push_back({e, tf.translation});

  auto commands = world.commands();
  for (Strike& s : strikes.strikes) {
    // Release the jets that are due.
    while (s.jets.size() < 3 && now >= s.jet_times[s.jets.size()]) {
      std::array<float, 5> r;
      for (float& v : r) v = draws.next();
      StrikeJet jet;
      std::tie(jet.from, jet.to) = jet_pass(s.target, s.heading, s.jets.size(), r);
      jet.spawned_at = now;
      jet.jet = spawn_strike_model(world, kJetModel, jet.from, s.heading);
      eng::log::info_to(kLogTarget, "airstrike: jet {} in ({})", s.jets.size() + 1, jet.jet ? kJetModel : "no model");
      s.jets.push_back(std::move(jet));
    }
    for (StrikeJet& jet : s.jets) {
      const float e = now - jet.spawned_at;
      if (jet.jet) {
        if (e >= kPassSeconds || !world.is_alive(*jet.jet)) {
          if (world.is_alive(*jet.jet)) commands.despawn(*jet.jet);
          jet.jet.reset();
        } else {
          if (auto* tf = world.get_mut<eng::Transform>(*jet.jet))
            tf->translation = glm::mix(jet.from, jet.to, std::min(e / kPassSeconds, 1.0f));
          if (e > 0.05f && !jet.trails_started) {
            jet.trails_started = true;
            fx::fx_queue_play(world, "fire/jet_afterburner", fx::AttachedPlacement{*jet.jet});
            fx::fx_queue_play(world, "smoke/jet_contrail", fx::AttachedPlacement{*jet.jet});
          }
        }
      }
      const float d = e - kDropDelay;
      if (d < 0.0f) continue;
      const glm::vec3 g = drop_point(jet);
      if (std::holds_alternative<NotDropped>(jet.bomb) && !jet.impacted) {
        sfx.play("veh_mig29_sonic_boom", g);
        if (const auto bomb = spawn_strike_model(world, kBombModel, g, s.heading))
          jet.bomb = *bomb;
        else
          jet.bomb = DroppedWithoutModel{};
      }
      if (const auto* bomb = std::get_if<eng::Entity>(&jet.bomb); bomb && d < kBurstDelay) {
        if (auto* tf = world.get_mut<eng::Transform>(*bomb)) tf->translation = bomb_position(g, s.heading, d);
      }
      if (d >= kBurstDelay && !jet.impacted) {
        if (const auto* bomb = std::get_if<eng::Entity>(&jet.bomb); bomb && world.is_alive(*bomb))
          commands.despawn(*bomb);
        jet.bomb = DroppedWithoutModel{};
        jet.impacted = true;
        jet.impact = burst_point(g, s.heading);
        fx::fx_queue_play(world, "explosions/clusterbomb", fx::effect_transform(jet.impact, s.heading, 0.0f));
        world.send(camera_shake::Quake{jet.impact, 0.7f, 0.75f, 1000.0f});
      }
      if (!jet.impacted) continue;
      // Bomblet 0 flies 1.55 s after the drop, half a second after the burst, and bomblet 11 at
      // 2.1 s. The counter goes up before the ray is cast, so a bomblet that hits nothing is spent
      // as well.
      while (jet.bomblets < kBomblets && d >= 1.55f + 0.05f * static_cast<float>(jet.bomblets)) {
        const std::uint32_t k = jet.bomblets++;
        const glm::vec3 v = bomblet_direction(s.heading, k, draws.next());
        const auto hit = space.cast_ray({jet.impact, v, kBombletReach, true}, sight_filter());
        if (!hit) continue;
        // Lifted 16 inches off the surface so that the sight rays in bomblet_damage do not begin
        // in it.
        const glm::vec3 p = jet.impact + v * hit->distance + glm::vec3(0.0f, 0.4064f, 0.0f);
        if (k % 3 == 0) sfx.play("artillery_impact", p);
        for (const BombletHit& h : bomblet_damage(space, p, pawns))
          world.send(combat::Damage{h.pawn, "artillery_mp", s.owner, h.amount, combat::HitLocation::Torso,
                                    combat::DamageKind::Streak, "artillery_mp"});
      }
    }
  }
  // A strike stays listed for at least kStrikeSpacing because queue_airstrike spaces new calls by
  // the strikes it finds here. The last jet is due at most 2 + 2.5 + 2.5 = 7 s after the start, so
  // by then the three jets are in the list and all_of never judges a partial one.
  std::erase_if(strikes.strikes, [&](const Strike& s) {
    if (now - s.start < kStrikeSpacing) return false;
    return std::all_of(s.jets.begin(), s.jets.end(),
                       [](const StrikeJet& j) { return !j.jet && j.bomblets >= kBomblets; });
  });
}

std::vector<combat::StrikeRun> strike_runs(const Airstrikes& strikes) {
  std::vector<combat::StrikeRun> out;
  for (const Strike& s : strikes.strikes) out.push_back({s.target, s.heading, s.start});
  return out;
}

void lend_spawn_danger(eng::World& world) {
  // Compared first, so the resource is fetched for writing only when the runs have changed. With
  // no strikes the list is empty, which clears the old danger.
  std::vector<combat::StrikeRun> runs = strike_runs(world.resource<Airstrikes>());
  if (world.resource<combat::SpawnDanger>().strikes != runs)
    world.resource_mut<combat::SpawnDanger>().strikes = std::move(runs);
}

void airstrike_update(eng::World& world) {
  if (world.resource<Airstrikes>().strikes.empty()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  // Moved out so that the step can change the world and the strikes side by side. While it runs
  // the resource is empty, and the write-back below replaces whatever was put there meanwhile.
  Airstrikes strikes = std::move(world.resource_mut<Airstrikes>());
  MatchDraws draws(state::match_random(world));
  airstrike_step(world, strikes, now, draws);
  world.resource_mut<Airstrikes>() = std::move(strikes);
}

}  // namespace killstreaks::airstrike
