#pragma once
// The combat record's texts shared by its classic and new-style pages:
// ratios, time played, a challenge tier's description and unlock level, and
// a mastery goal's label cut into its goal and its count.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/ui/challenges/challenges.hpp"

namespace ui::combat_record {

// max(n, 0) / d with two decimals when d >= 1; else "0.00" for n < 1 and "--" otherwise.
std::string ratio_text(std::int32_t numerator, std::int32_t denominator);
// "{}h {:02}m {:02}s" of max(seconds, 0).
std::string time_played_text(std::int32_t seconds);
// "Get {} kills with this weapon" (marksman), "Get {} headshots with this
// weapon" (expert), else the localized description of the first tier table
// row whose progress stat is the tier's ("&&1" and "%s" filled with the
// target), else "Target: {}".
std::string challenge_description(const UiContent& content, std::string_view challenge_name,
                                  const challenges::ChallengeTier& tier);
// Cell 14 of the first rank table row whose cell 10 lists the challenge's tier key or full name.
std::optional<std::int32_t> challenge_unlock_level(const UiContent& content, const challenges::Challenge& challenge);
// A mastery goal label as (goal line, count): cut at the first "(" (or the
// last, `at_last`); " with this weapon" dropped from the goal line, trailing
// ")" and "." from the count; no "(": the whole label and an empty count.
std::pair<std::string, std::string> split_goal_label(std::string_view label, bool at_last);
// The camo's name ("Gold", "Platinum", "Diamond", else empty) and the XP shown for it.
std::string_view mastery_camo_name(std::int32_t camo);
std::int32_t mastery_camo_xp(std::int32_t camo);

}  // namespace ui::combat_record
