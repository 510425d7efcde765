// Earning: kills since the last death count towards the chosen kinds; a
// kind is earned on the exact kill that reaches its cost. Deaths reset the
// count. Each local player (every split-screen slot) hears of their own.
#include <fmt/format.h>

#include "engine/core/time.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/bank.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/modes/objectives.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"

namespace killstreaks {
namespace {

struct EarnSounds {
  std::string_view effect;
  std::string_view voice;  // format with the team's prefix; empty for none
};
// An empty voice means the effect plays alone. A value outside the enum falls through to two empty
// strings.
EarnSounds earn_sounds(killstreaks::StreakKind kind) {
  switch (kind) {
    case killstreaks::StreakKind::Uav: return {"mp_killstreak_radar", "{}_1mc_uavrecon"};
    case killstreaks::StreakKind::CarePackage: return {"mp_killstreak_heli", ""};
    case killstreaks::StreakKind::Airstrike: return {"mp_killstreak_jet", "{}_1mc_airstrike"};
    case killstreaks::StreakKind::Sentry: return {"mp_killstreak_radar", ""};
    case killstreaks::StreakKind::Helicopter: return {"mp_killstreak_heli", "{}_1mc_helisupport"};
  }
  return {};
}

}  // namespace

namespace {
struct StreakWeapon {
  std::string_view weapon;
  StreakDeathCause cause;
};
// The table has two uses: it gives the death cause for a weapon, and earn_streaks refuses to count
// a kill made with any weapon listed. Adding a row therefore also stops that weapon's kills from
// building a streak.
constexpr StreakWeapon kStreakWeapons[] = {
    {"sentry_minigun_mp", {"ks:sentry_gun", 1.0f}},   {"care_package", {"ks:care_package", 1.0f}},
    {"cobra_20mm_mp", {"death_helicopter", 4.0f}},    {"cobra_ffar_mp", {"death_helicopter", 4.0f}},
    {"hind_ffar_mp", {"death_helicopter", 4.0f}},     {"artillery_mp", {"death_airstrike", 4.0f}},
};
}  // namespace

std::optional<StreakDeathCause> streak_death_cause(std::string_view weapon) {
  for (const StreakWeapon& s : kStreakWeapons)
    if (weapon == s.weapon) return s.cause;
  return std::nullopt;
}

// The views point at the table's string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> streak_death_weapons() {
  std::vector<std::string_view> out;
  for (const StreakWeapon& s : kStreakWeapons) out.push_back(s.weapon);
  return out;
}

// Candidates are tried in order of preference. Without a bank nothing can be checked, so the first
// is returned as it is; with a bank that knows none of them the result is empty.
std::optional<std::string> first_known_sound(const audio::bank::SoundBank* bank,
                                             std::span<const std::string_view> candidates) {
  if (candidates.empty()) return std::nullopt;
  if (!bank) return std::string(candidates.front());
  for (std::string_view c : candidates)
    if (audio::bank::sound_bank_lookup(*bank, c)) return std::string(c);
  return std::nullopt;
}

// An explicit slot wins; a local player without one counts as slot 0. An empty result marks a pawn
// that is not played on this machine.
std::optional<std::uint64_t> local_slot_of(const eng::World& world, eng::Entity pawn) {
  if (const auto* slot = world.get<splitscreen::LocalSlot>(pawn)) return slot->slot;
  if (world.has<movement::LocalPlayer>(pawn)) return 0;
  return std::nullopt;
}

// The count grows even when nothing is earned. Costs are compared for equality, so a kind costing
// 5 is earned on the fifth kill and not on the sixth, and can come again only after a death has
// reset the count.
std::optional<killstreaks::StreakKind> count_kill(killstreaks::Killstreak& ks, bool heli_routes) {
  ks.kills += 1;
  std::optional<killstreaks::StreakKind> candidate;
  // Only the first chosen kind with this cost is considered; if it is refused below, no other
  // takes its place.
  for (killstreaks::StreakKind k : ks.chosen)
    if (killstreaks::streak_cost(k) == ks.kills) {
      candidate = k;
      break;
    }
  // A kind still held is not earned twice, and a helicopter needs a route on the map. The kill is
  // spent either way, because the next one no longer equals the cost.
  if (!candidate || ks.holds(*candidate)) return std::nullopt;
  if (*candidate == killstreaks::StreakKind::Helicopter && !heli_routes) return std::nullopt;
  ks.held |= killstreaks::streak_bit(*candidate);
  return candidate;
}

// The first reset runs before the early return, so a death that came without a Killed message
// still clears the count.
void earn_streaks(eng::World& world) {
  // 1. Deaths since the last run reset the count.
  for (auto [e, ks] : world.query<eng::Mut<killstreaks::Killstreak>>(eng::Added<movement::Dead>{})) ks.kills = 0;

  // The messages are copied out because the loop below changes components and sends a message of
  // its own.
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  if (kills.empty()) return;

  const bool heli_routes = !world.resource<helicopter::HeliPaths>().starts.empty();
  const float now = world.resource<eng::Time>().elapsed_secs();
  const std::uint8_t mode = combat::match_mode(world);

  for (const combat::Killed& k : kills) {
    // The victim's reset stands before the filters, so suicides, team kills, deaths without an
    // attacker and streak kills all end the victim's count.
    if (auto* victim_ks = world.get_mut<killstreaks::Killstreak>(k.victim)) victim_ks->kills = 0;
    if (!k.attacker || *k.attacker == k.victim) continue;
    const eng::Entity killer = *k.attacker;
    const auto* victim_pawn = world.get<combat::Pawn>(k.victim);
    const auto* killer_pawn = world.get<combat::Pawn>(killer);
    if (!victim_pawn || !killer_pawn || !world.has<killstreaks::Killstreak>(killer)) continue;
    if (combat::same_side(*killer_pawn, *victim_pawn, mode) || world.has<movement::Dead>(killer)) continue;
    if (streak_death_cause(k.weapon)) continue;

    auto* ks = world.get_mut<killstreaks::Killstreak>(killer);
    const std::optional<killstreaks::StreakKind> earned = count_kill(*ks, heli_routes);
    if (!earned) continue;
    const std::optional<std::uint64_t> slot = local_slot_of(world, killer);
    // Bots and remote players keep what they earned, since count_kill has already set the bit;
    // only the notice and the sounds are left out.
    if (!slot) continue;

    const std::uint32_t count = ks->kills;
    const std::uint8_t team = static_cast<std::uint8_t>(killer_pawn->team);
    world.send(StreakNotice{StreakNotice::Earned{count, *earned}, *slot});
    const EarnSounds sounds = earn_sounds(*earned);
    const std::string_view effect[] = {sounds.effect};
    const std::optional<std::string> alias = first_known_sound(world.try_resource<audio::bank::SoundBank>(), effect);
    auto& sfx = world.resource_mut<audio::Sfx>();
    if (alias) sfx.play(*alias);
    const auto* prefixes = world.try_resource<modes::AnnouncerPrefixes>();
    // The pattern is chosen at run time, hence fmt::runtime. A prefix "xx" turns
    // "{}_1mc_airstrike" into "xx_1mc_airstrike".
    if (prefixes && !sounds.voice.empty())
      sfx.play_after(fmt::format(fmt::runtime(sounds.voice), prefixes->of(team)), std::nullopt, now, 0.0f);
  }
}

}  // namespace killstreaks
