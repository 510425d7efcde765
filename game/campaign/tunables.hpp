#pragma once
// The tuning keys of campaign/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace campaign::tunable {

inline constexpr tune::Tunable kCampaignAiDamage{"campaign.ai_damage", 20.0f, -tune::kNoLimit, tune::kNoLimit, "campaign ai damage"};
inline constexpr tune::Tunable kCampaignAiHit{"campaign.ai_hit", 0.18f, -tune::kNoLimit, tune::kNoLimit, "campaign ai hit"};
inline constexpr tune::Tunable kCampaignSkill{"campaign.skill", 0.45f, -tune::kNoLimit, tune::kNoLimit, "campaign skill"};
inline constexpr tune::Tunable kCampaignWakeSight{"campaign.wake_sight", 1400.0f, -tune::kNoLimit, tune::kNoLimit, "campaign wake sight"};
inline constexpr tune::Tunable kCampaignWaypointReach{"campaign.waypoint_reach", 220.0f, -tune::kNoLimit, tune::kNoLimit, "campaign waypoint reach"};

}  // namespace campaign::tunable
