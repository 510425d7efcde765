#pragma once
// The base game's challenges: their tiers read from the ten challenge
// tables, the progress events the match queues for them, the completion of
// tiers (state and progress kept in the stats store, a notice, a sound and
// the tier's XP), and which challenges the player may work on.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/stats.hpp"

namespace eng {
class App;
}

namespace ui::challenges {

// A challenge's state stat: 0 not available, n working on tier n, 255 all done.
inline constexpr std::int32_t kAllTiersDone = 255;

struct ChallengeTier {
  std::string name_key;         // cell 8, used with "@"
  std::string description_key;  // cell 11, may be empty
  std::optional<std::pair<std::string, std::string>> reward;  // (weapon, attachment)
  std::int32_t progress_stat = 0, target = 0, xp = 0;
};

struct Challenge {
  std::string base_name;  // the name progress events carry
  std::string full_name;  // cell 7 of the first row
  std::string tier_key;   // "tier_<table>_<cell 14>"
  std::int32_t state_stat = 0;
  std::vector<ChallengeTier> tiers;
};

struct ChallengeEvent {
  std::string name;
  std::int32_t amount = 1;
  friend bool operator==(const ChallengeEvent&, const ChallengeEvent&) = default;
};

// Resource: the events queued this match, in order.
struct Counts {
  std::vector<ChallengeEvent> events;
};

// "mp/challengeTable_tier1.csv" to "..._tier10.csv" in order; missing tables are skipped.
std::vector<Challenge> load_challenge_tables(const UiContent& content);

// A tier completed by `challenge_events_apply`.
struct Completed {
  std::string text;         // the tier's localized name
  std::string description;  // its localized description line; empty when it has none
  std::int32_t xp = 0;
};
// Applies the events in order to the store: progress of available
// challenges (one tier completed per event at most) and their new states.
std::vector<Completed> challenge_events_apply(StatsStore& store, std::span<const Challenge> catalogue,
                                              std::span<const ChallengeEvent> events, const UiContent& content);

// Recomputes the item values (progression::apply_item_unlocks), then makes
// available the challenges whose state is 0 or absent: in "harnak"
// mode those whose tier key or full name the rank table's cell 10 lists
// for a rank not above the player's, in any other mode every one; ends with
// the mastery refresh.
void apply_unlocks(StatsStore& store, const UiContent& content);

// The completion system, in the progression's group.
void challenges_register(eng::App& app);

}  // namespace ui::challenges
