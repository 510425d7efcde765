/*
 * Runs the living bots' kill streaks. bots_use_hardpoints lists the pawns a radar may report, then
 * for each bot sets its crate button, feeds a new sweep mark into its threats and writes its
 * streak request. The sweep comes before the plan, so an airstrike can aim at an enemy reported in
 * the same pass. Call times and button state stay in HardpointMemory between passes, and
 * bot_hardpoint_plan changes them through references.
 */
#include "game/bots/hardpoints.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/bots/perception.hpp"
#include "game/bots/rng.hpp"
#include "game/bots/switches.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/bots/objective.hpp"
#include "game/killstreaks/records/streaks.hpp"

namespace bots {
namespace {

// A uniform draw in [0, 1) from a 23-bit mantissa.
float mantissa_unit(BotRng& rng) { return std::bit_cast<float>(0x3f800000u | (rng.next_u32() >> 9)) - 1.0f; }

// Keyed by the bot's entity. No next_call entry means no call is scheduled; last_sweep holds the
// period number and its start time.
struct HardpointMemory {
  std::unordered_map<eng::Entity, float> next_call;
  std::unordered_map<eng::Entity, std::pair<std::uint32_t, float>> last_sweep;
  std::unordered_map<eng::Entity, bool> use;  // the button as the bot left it last frame
};

}  // namespace

std::optional<std::pair<glm::vec3, std::uint32_t>> bot_airstrike_target(
    glm::vec3 bot, const std::unordered_map<eng::Entity, ThreatMemory>& threats, float now, bool fallback) {
  std::vector<glm::vec3> candidates;
  for (const auto& [e, t] : threats)
    if (now - t.known_at < 5.0f) candidates.push_back(t.pos);
  std::optional<std::pair<glm::vec3, std::uint32_t>> best;
  for (const glm::vec3& c : candidates) {
    if (!(glm::distance(c, bot) > 20.32f)) continue;
    std::uint32_t count = 0;
    // Even a candidate too near to be the centre counts as a neighbour: with the bot at 0 and
    // enemies at x 15 and 21, only 21 can be chosen, yet its count is 2.
    for (const glm::vec3& o : candidates) count += glm::distance(c, o) <= 11.43f ? 1 : 0;
    if (count < 2 && !fallback) continue;
    if (!best || count >= best->second) best = {c, count};
  }
  return best;
}

void bot_memory_mark_reported(std::unordered_map<eng::Entity, ThreatMemory>& threats, eng::Entity pawn, glm::vec3 pos,
                              float now) {
  auto it = threats.find(pawn);
  if (it == threats.end()) {
    threats.emplace(pawn, perception::threat_new(pos, ThreatSource::Told, now, now));
    return;
  }
  ThreatMemory& t = it->second;
  // Sight outranks a report: a visible enemy keeps its position, velocity and source.
  if (t.visible) return;
  t.pos = pos;
  // A report gives a point without motion, and the old velocity belonged to the old point.
  t.vel = glm::vec3(0.0f);
  t.known_at = now;
  t.source = ThreatSource::Told;
}

bool bot_at_crate(bool engaged, std::optional<glm::vec3> crate, glm::vec3 bot) {
  return !engaged && crate && std::hypot(bot.x - crate->x, bot.z - crate->z) < 1.778f;
}

HardpointPlan bot_hardpoint_plan(std::uint8_t held, bool engaged, float now, std::optional<float>& next_call,
                                 bool& use, BotRng& rng, glm::vec3 bot,
                                 const std::unordered_map<eng::Entity, ThreatMemory>& threats) {
  HardpointPlan plan;
  const std::optional<killstreaks::StreakKind> best = killstreaks::highest_held(held);
  if (!best) {
    // Forgetting the time gives the next streak held a fresh delay.
    next_call.reset();
    use = false;
    return plan;
  }
  if (!next_call) next_call = now + 1.0f + 3.0f * mantissa_unit(rng);
  // The call time is kept through a fight, so a call that fell due meanwhile is tried on the first
  // free frame.
  if (engaged || now < *next_call) {
    use = false;
    return plan;
  }
  // A press sets next_call to its own moment, so this ends a hold of over 1 s. Released at 21.1
  // with a draw of 0.5, the next call is due at 36.1.
  if (now > *next_call + 1.0f && use) {
    next_call = now + 10.0f + 10.0f * mantissa_unit(rng);
    use = false;
    return plan;
  }
  const bool was_on = use;
  plan.kind = static_cast<std::uint8_t>(*best);
  if (*best == killstreaks::StreakKind::Airstrike) {
    // Without a target the call time stays put and the lateness grows: due at 20, a lone far enemy
    // will do once the time is past 35.
    if (auto t = bot_airstrike_target(bot, threats, now, now > *next_call + 15.0f)) {
      plan.target = t->first;
      use = true;
    } else {
      use = false;
    }
  } else {
    use = true;
  }
  plan.use = use;
  // Only a press from up restarts the hold; restarting it every frame would keep the 1 s limit
  // from being reached.
  if (use && !was_on) {
    next_call = now;
    plan.started = true;
  }
  return plan;
}

void bots_use_hardpoints(eng::World& world) {
  auto& memory = world.local<HardpointMemory>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  const bool ffa = combat::match_mode(world) == combat::kModeFreeForAll;
  const auto* radar = world.try_resource<killstreaks::uav::Radar>();
  BotRng& rng = bot_rng(world);
  const auto* crates = world.try_resource<killstreaks::carepackage::CrateGoals>();
  const auto* switches = world.try_resource<BotSwitches>();
  const bool sim = switches && switches->sim;

  struct Seen {
    eng::Entity e;
    std::uint32_t id;
    combat::Team team;
    glm::vec3 pos;
  };
  std::vector<Seen> pawns;
  for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>(eng::Without<movement::Dead>{}))
    if (!combat::pawn_has_perk(world, e, "specialty_gpsjammer")) pawns.push_back({e, pawn.id, pawn.team, tf.translation});

  auto commands = world.commands();
  for (auto [e, bot, pawn, tf, ks, input, use_crate] :
       world.query<eng::Mut<Bot>, const combat::Pawn, const eng::Transform, const killstreaks::Killstreak,
                   eng::Mut<killstreaks::HardpointInput>, eng::Mut<killstreaks::carepackage::UseCrate>*>(
           eng::Without<movement::Dead>{})) {
    bool engaged = false;
    for (const auto& [who, t] : bot.threats)
      if (t.visible && t.spotted) engaged = true;

    const bool at_crate = bot_at_crate(engaged, crate_claim_for(crates, e), tf.translation);
    if (!use_crate) commands.insert(e, killstreaks::carepackage::UseCrate{at_crate});
    else if (use_crate->value != at_crate) use_crate->value = at_crate;

    if (radar) {
      const killstreaks::uav::Owner owner =
          ffa ? killstreaks::uav::Owner{killstreaks::uav::PawnOwner{e}}
              : killstreaks::uav::Owner{killstreaks::uav::TeamOwner{static_cast<std::uint8_t>(pawn.team)}};
      const killstreaks::uav::Sweep* sweep = nullptr;
      for (const auto& s : radar->sweeps)
        if (s.owner == owner) {
          sweep = &s;
          break;
        }
      // Dropping the mark lets the next sweep report from its first period.
      if (!sweep || now < sweep->start || now >= sweep->end) {
        memory.last_sweep.erase(e);
      } else {
        // For a sweep started at 10 and a time of 19, 9 / 4 floors to 2, so the mark is {2, 18}.
        // The clamp keeps the cast in range.
        const double periods = std::floor((static_cast<double>(now) - sweep->start) / 4.0);
        const auto k = static_cast<std::uint32_t>(
            std::clamp(periods, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
        const std::pair<std::uint32_t, float> mark{k, sweep->start + 4.0f * static_cast<float>(k)};
        auto it = memory.last_sweep.find(e);
        // One report for each 4 s period. As the mark holds a time too, a sweep with another start
        // counts as new even at the same period number.
        if (it == memory.last_sweep.end() || it->second != mark) {
          memory.last_sweep[e] = mark;
          for (const Seen& p : pawns) {
            // Comparing ids also leaves out the bot itself.
            const bool enemy = ffa ? p.id != pawn.id : p.team != pawn.team;
            if (enemy) bot_memory_mark_reported(bot.threats, p.e, p.pos, now);
          }
        }
      }
    }

    std::optional<float> next_call;
    if (auto it = memory.next_call.find(e); it != memory.next_call.end()) next_call = it->second;
    bool& use = memory.use[e];
    const HardpointPlan plan = bot_hardpoint_plan(ks.held, engaged, now, next_call, use, rng, tf.translation, bot.threats);
    // A time reset by the plan must leave the map too, or the old one would be loaded again next
    // frame.
    if (next_call) memory.next_call[e] = *next_call;
    else memory.next_call.erase(e);
    killstreaks::HardpointInput want{plan.target, plan.use,
                                     plan.kind ? killstreaks::streak_kind_from_byte(*plan.kind) : std::nullopt};
    if (input != want) input = want;
    // The plan sets started only after kind, so kind has a value here.
    if (plan.started && sim)
      eng::log::info_to("tarnwick::bots::hardpoints", "hardpoint: {} calls in {}", pawn.name,
                        killstreaks::streak_debug_name(*killstreaks::streak_kind_from_byte(*plan.kind)));
  }
}

}  // namespace bots
