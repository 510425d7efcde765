/*
 * Holds only constants and computes nothing. Each entry is an inline constexpr object, so the
 * header can be included in many source files and they all share one definition. The entries are
 * sorted by key, with the two per-class patterns placed by their braces. Not one of them sets a
 * finite limit, so code that reads a value has to cope with zero, negative and very large settings
 * itself. The finger curl in pose.cpp shows the pattern: it reads its key once per hand and scales
 * the springs' values by it.
 */
#pragma once
// The tuning keys of first_person/live_hands/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace first_person::live_hands::tunable {

// The lower limit is the negated upper one, here and in the entries below, so a negative setting
// is allowed and can reverse an effect.
inline constexpr tune::Tunable kLivehandsAdsCant{"livehands.ads_cant", 6.0f, -tune::kNoLimit, tune::kNoLimit, "livehands ads cant"};
inline constexpr tune::Tunable kLivehandsAdsDip{"livehands.ads_dip", 1.5f, -tune::kNoLimit, tune::kNoLimit, "livehands ads dip"};
inline constexpr tune::Tunable kLivehandsAdsOut{"livehands.ads_out", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands ads out"};
inline constexpr tune::Tunable kLivehandsClimbOmega{"livehands.climb_omega", 9.0f, -tune::kNoLimit, tune::kNoLimit, "livehands climb omega"};
inline constexpr tune::Tunable kLivehandsClimbPerShot{"livehands.climb_per_shot", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands climb per shot"};
inline constexpr tune::Tunable kLivehandsFatigueBuild{"livehands.fatigue_build", 5.0f, -tune::kNoLimit, tune::kNoLimit, "livehands fatigue build"};
inline constexpr tune::Tunable kLivehandsFatigueCalm{"livehands.fatigue_calm", 7.0f, -tune::kNoLimit, tune::kNoLimit, "livehands fatigue calm"};
inline constexpr tune::Tunable kLivehandsFidgetMean{"livehands.fidget_mean", 8.0f, -tune::kNoLimit, tune::kNoLimit, "livehands fidget mean"};
// The range does not hold this to 0 through 1.
inline constexpr tune::Tunable kLivehandsFidgetPromptP{"livehands.fidget_prompt_p", 0.6f, -tune::kNoLimit, tune::kNoLimit, "livehands fidget prompt p"};
inline constexpr tune::Tunable kLivehandsFidgetRate{"livehands.fidget_rate", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands fidget rate"};
// Multiplies each finger spring before the small-curl cutoff and the backward limit in
// curl_fingers. At 0 the fingers keep their animated pose. At 2 a curl of 0.2 acts as 0.4 and
// turns the first joint by 0.18 radians instead of 0.09. A negative value bends the fingers the
// other way, where the limit of 5 degrees per joint applies.
inline constexpr tune::Tunable kLivehandsFinger{"livehands.finger", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands finger"};
inline constexpr tune::Tunable kLivehandsFlinch{"livehands.flinch", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands flinch"};
inline constexpr tune::Tunable kLivehandsGrip{"livehands.grip", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands grip"};
inline constexpr tune::Tunable kLivehandsHeave{"livehands.heave", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands heave"};
// The upper end is declared before the lower one only because of the sorting. The two are separate
// settings and nothing here keeps this one above the other, so check both when changing either.
inline constexpr tune::Tunable kLivehandsIdleFixMax{"livehands.idle_fix_max", 4.0f, -tune::kNoLimit, tune::kNoLimit, "livehands idle fix max"};
inline constexpr tune::Tunable kLivehandsIdleFixMin{"livehands.idle_fix_min", 1.5f, -tune::kNoLimit, tune::kNoLimit, "livehands idle fix min"};
inline constexpr tune::Tunable kLivehandsIdleFixOmega{"livehands.idle_fix_omega", 22.0f, -tune::kNoLimit, tune::kNoLimit, "livehands idle fix omega"};
inline constexpr tune::Tunable kLivehandsIdleSigma{"livehands.idle_sigma", 0.35f, -tune::kNoLimit, tune::kNoLimit, "livehands idle sigma"};
inline constexpr tune::Tunable kLivehandsIdleStray{"livehands.idle_stray", 0.9f, -tune::kNoLimit, tune::kNoLimit, "livehands idle stray"};
inline constexpr tune::Tunable kLivehandsIdleTheta{"livehands.idle_theta", 0.6f, -tune::kNoLimit, tune::kNoLimit, "livehands idle theta"};
// A key of its own, separate from the per-class pattern below, so either can be set without
// touching the other.
inline constexpr tune::Tunable kLivehandsKick{"livehands.kick", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands kick"};
inline constexpr tune::Tunable kLivehandsKickVary{"livehands.kick_vary", 0.4f, -tune::kNoLimit, tune::kNoLimit, "livehands kick vary"};
// The braces stand for a class name: with "rifle" the key reads livehands.kick_rifle. The names
// have to match the strings hand_class returns, or a setting would never meet its weapon. All
// classes share this one default. A class must not be called "vary", since its key would then
// equal that of the entry above.
inline constexpr tune::Tunable kLivehandsKickOfClass{"livehands.kick_{}", 1.0f, -tune::kNoLimit, tune::kNoLimit, "kick scale of a weapon class (rifle, lmg, smg, shotgun, pistol, sniper)"};
inline constexpr tune::Tunable kLivehandsLand{"livehands.land", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands land"};
inline constexpr tune::Tunable kLivehandsLockIn{"livehands.lock_in", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands lock in"};
inline constexpr tune::Tunable kLivehandsNerves{"livehands.nerves", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands nerves"};
// Filled in with a class name like the kick pattern, for example livehands.omega_smg. This is a
// factor and not a frequency, so 1 changes nothing and 2 means double.
inline constexpr tune::Tunable kLivehandsOmegaOfClass{"livehands.omega_{}", 1.0f, -tune::kNoLimit, tune::kNoLimit, "punch frequency scale of a weapon class"};
inline constexpr tune::Tunable kLivehandsPunchBack{"livehands.punch_back", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands punch back"};
// The hand tuning test expects an omega of 50 for each class it tries, which is this default with
// a class factor of 1. A new default here needs a look at that table too.
inline constexpr tune::Tunable kLivehandsPunchOmega{"livehands.punch_omega", 50.0f, -tune::kNoLimit, tune::kNoLimit, "livehands punch omega"};
inline constexpr tune::Tunable kLivehandsReloadBeats{"livehands.reload_beats", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands reload beats"};
inline constexpr tune::Tunable kLivehandsShake{"livehands.shake", 0.15f, -tune::kNoLimit, tune::kNoLimit, "livehands shake"};
// Not the offset itself: the pose reads the left hand's slide in inches from the LiveHands
// component and does not look at this key.
inline constexpr tune::Tunable kLivehandsSlide{"livehands.slide", 1.2f, -tune::kNoLimit, tune::kNoLimit, "livehands slide"};
inline constexpr tune::Tunable kLivehandsSprintIn{"livehands.sprint_in", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands sprint in"};
inline constexpr tune::Tunable kLivehandsSprintSettle{"livehands.sprint_settle", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands sprint settle"};
inline constexpr tune::Tunable kLivehandsTremor{"livehands.tremor", 0.6f, -tune::kNoLimit, tune::kNoLimit, "livehands tremor"};
// The hold and the pull below are independent entries, and changing one does not adjust the other.
inline constexpr tune::Tunable kLivehandsTriggerHold{"livehands.trigger_hold", 0.12f, -tune::kNoLimit, tune::kNoLimit, "livehands trigger hold"};
inline constexpr tune::Tunable kLivehandsTriggerPull{"livehands.trigger_pull", 0.18f, -tune::kNoLimit, tune::kNoLimit, "livehands trigger pull"};
inline constexpr tune::Tunable kLivehandsTwist{"livehands.twist", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands twist"};
// The wall entries from here on are separate numbers with no check between them, so a set that has
// to fit together must be changed together.
inline constexpr tune::Tunable kLivehandsWallBack{"livehands.wall_back", 2.0f, -tune::kNoLimit, tune::kNoLimit, "livehands wall back"};
inline constexpr tune::Tunable kLivehandsWallDelay{"livehands.wall_delay", 0.2f, -tune::kNoLimit, tune::kNoLimit, "livehands wall delay"};
inline constexpr tune::Tunable kLivehandsWallDown{"livehands.wall_down", 1.5f, -tune::kNoLimit, tune::kNoLimit, "livehands wall down"};
inline constexpr tune::Tunable kLivehandsWallFacing{"livehands.wall_facing", 0.85f, -tune::kNoLimit, tune::kNoLimit, "livehands wall facing"};
inline constexpr tune::Tunable kLivehandsWallHold{"livehands.wall_hold", 0.25f, -tune::kNoLimit, tune::kNoLimit, "livehands wall hold"};
inline constexpr tune::Tunable kLivehandsWallIn{"livehands.wall_in", 12.0f, -tune::kNoLimit, tune::kNoLimit, "livehands wall in"};
inline constexpr tune::Tunable kLivehandsWallMargin{"livehands.wall_margin", 4.0f, -tune::kNoLimit, tune::kNoLimit, "livehands wall margin"};
inline constexpr tune::Tunable kLivehandsWallRadius{"livehands.wall_radius", 3.0f, -tune::kNoLimit, tune::kNoLimit, "livehands wall radius"};
inline constexpr tune::Tunable kLivehandsWallRoll{"livehands.wall_roll", 15.0f, -tune::kNoLimit, tune::kNoLimit, "livehands wall roll"};
inline constexpr tune::Tunable kLivehandsWallSide{"livehands.wall_side", 3.0f, -tune::kNoLimit, tune::kNoLimit, "livehands wall side"};
inline constexpr tune::Tunable kLivehandsWallUp{"livehands.wall_up", 30.0f, -tune::kNoLimit, tune::kNoLimit, "livehands wall up"};
// The neutral value for a factor is 1, and several entries in this table have it as their default.
inline constexpr tune::Tunable kLivehandsWhole{"livehands.whole", 1.0f, -tune::kNoLimit, tune::kNoLimit, "livehands whole"};
inline constexpr tune::Tunable kLivehandsWrenfallIdle{"livehands.wrenfall_idle", 0.35f, -tune::kNoLimit, tune::kNoLimit, "livehands wrenfall idle"};
inline constexpr tune::Tunable kLivehandsYawCorr{"livehands.yaw_corr", 0.8f, -tune::kNoLimit, tune::kNoLimit, "livehands yaw corr"};

}  // namespace first_person::live_hands::tunable
