// Streak kinds and each new pawn's choice: the environment's list, the
// profile's stats or the default for local players, a random set for bots,
// the default for remote players; TARNWICK_STREAKS_GIVE grants kinds at once.
#include <algorithm>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/random.hpp"
#include "base/split.hpp"
#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/pawn.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/match_random.hpp"

namespace killstreaks {
namespace {

// Each bot gets one whole row, drawn by index in streak_choice. The draw takes its bound from
// size(), so a row can be added by raising the 5.
constexpr std::array<std::array<killstreaks::StreakKind, 3>, 5> kBotLists = {{
    {killstreaks::StreakKind::Uav, killstreaks::StreakKind::Airstrike, killstreaks::StreakKind::Helicopter},
    {killstreaks::StreakKind::Uav, killstreaks::StreakKind::CarePackage, killstreaks::StreakKind::Sentry},
    {killstreaks::StreakKind::CarePackage, killstreaks::StreakKind::Airstrike, killstreaks::StreakKind::Helicopter},
    {killstreaks::StreakKind::Uav, killstreaks::StreakKind::Sentry, killstreaks::StreakKind::Helicopter},
    {killstreaks::StreakKind::Uav, killstreaks::StreakKind::CarePackage, killstreaks::StreakKind::Airstrike},
}};

std::string without(std::string_view s, char c) {
  std::string out;
  for (char ch : s)
    if (ch != c) out += ch;
  return out;
}

}  // namespace

// Spelling is forgiving: " Care-Package" is trimmed, lowered and becomes "care_package" before the
// comparison. A piece that matches no kind is dropped silently, so a value with no known name
// gives an empty list, not the default one.
std::vector<killstreaks::StreakKind> parse_streak_list(std::string_view value) {
  std::vector<killstreaks::StreakKind> out;
  for (std::string_view piece : base::split(value, ',')) {
    std::string name = base::to_ascii_lower(base::trim_ascii(piece));
    std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '-'; }, '_');
    for (killstreaks::StreakKind k : killstreaks::kAllKinds) {
      const std::string_view id = killstreaks::streak_identifier(k);
      // The second comparison drops underscores on both sides, so a name typed without any
      // separator still matches an identifier that has one.
      if (id == name || without(id, '_') == without(name, '_')) {
        out.push_back(k);
        break;
      }
    }
  }
  // The sort has to come first, since unique removes only neighbouring duplicates, and the cut
  // comes last so that a repeated name uses up no place. With four different kinds named, the
  // three lowest in enum order stay, not the first three typed.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (out.size() > 3) out.resize(3);
  return out;
}

// Only the whole value "1" sets all five low bits. Otherwise pieces are matched against display
// names, with or without their spaces, and not against the identifiers parse_streak_list uses.
std::uint8_t parse_streak_give(std::string_view value) {
  if (value == "1") return 0x1f;
  const std::vector<std::string_view> pieces = base::split(value, ',');
  std::uint8_t held = 0;
  for (killstreaks::StreakKind k : killstreaks::kAllKinds) {
    const std::string_view name = killstreaks::streak_display_name(k);
    const std::string squeezed = without(name, ' ');
    for (std::string_view piece : pieces)
      if (base::iequals(piece, name) || base::iequals(piece, squeezed)) held |= killstreaks::streak_bit(k);
  }
  return held;
}

std::vector<killstreaks::StreakKind> default_streaks() { return {killstreaks::StreakKind::Uav, killstreaks::StreakKind::Airstrike, killstreaks::StreakKind::Helicopter}; }

// A set environment value wins even when it names no known kind, and then the choice is empty.
// Stats bytes that stand for no kind are skipped, and the rest keep their stored order.
std::vector<killstreaks::StreakKind> configured_streaks(std::optional<std::string_view> env_value,
                                           const StatsStreakChoice* from_stats) {
  if (env_value) return parse_streak_list(*env_value);
  if (!from_stats) return default_streaks();
  std::vector<killstreaks::StreakKind> out;
  for (std::uint8_t v : from_stats->kinds)
    if (auto k = killstreaks::streak_kind_from_byte(v)) out.push_back(*k);
  return out;
}

std::span<const std::array<killstreaks::StreakKind, 3>> bot_streak_lists() { return kBotLists; }

// A pawn counts as new while it has no Killstreak component, so the insert at the end is what
// keeps its choice from being made again.
void streak_choice(eng::World& world) {
  struct NewPawn {
    eng::Entity e;
    bool slot, bot;
  };
  std::vector<NewPawn> fresh;
  for (auto [e, pawn, slot, bot] :
       world.query<const combat::Pawn, const splitscreen::LocalSlot*, const bots::Bot*>(eng::Without<killstreaks::Killstreak>{}))
    fresh.push_back({e, slot != nullptr, bot != nullptr});
  if (fresh.empty()) return;

  const std::optional<std::string> give = base::env_text("TARNWICK_STREAKS_GIVE");
  const std::optional<std::string> env = base::env_text("TARNWICK_STREAKS");
  const std::vector<killstreaks::StreakKind> configured =
      configured_streaks(env ? std::optional<std::string_view>(*env) : std::nullopt,
                         world.try_resource<StatsStreakChoice>());
  const std::uint8_t held = give ? parse_streak_give(*give) : 0;

  auto commands = world.commands();
  for (const NewPawn& p : fresh) {
    killstreaks::Killstreak ks;
    // The slot is tested first, so a pawn with both a local slot and a bot component gets the
    // configured list.
    if (p.slot) {
      ks.chosen = configured;
    } else if (p.bot) {
      // Only this branch draws from the match's random source, so local and remote pawns use up no
      // draws.
      const auto& list = kBotLists[state::match_random(world).below(kBotLists.size())];
      ks.chosen.assign(list.begin(), list.end());
    } else {
      ks.chosen = default_streaks();
    }
    ks.held = held;
    commands.insert(p.e, std::move(ks), killstreaks::HardpointInput{});
  }
}

}  // namespace killstreaks
