#pragma once
// Scripted runs that put the progression displays on screen and photograph
// them, each timed from the start of the app and ending with a successful
// exit: TARNWICK_CHALLENGETEST completes the player's two challenges of his
// gun with one scripted kill; the captures go to the variable's folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/ui/challenges/challenges.hpp"
#include "game/ui/stats.hpp"

namespace eng {
class App;
class World;
}

namespace ui::progression {

// The challenge test's capture folder (resource, made at registration).
struct ChallengeTestFolder {
  std::filesystem::path folder;
};

// What the challenge test does at a stage and time (`kill_time` the time its
// kill was sent): 0 Prepare at 4 s, 1 Kill at 5 s, then 1, 5, 9 and 10 s
// after the kill the captures "first", "second", "promoted" and the exit.
enum class ChallengeStep : std::uint8_t { Wait, Prepare, Kill, CaptureFirst, CaptureSecond, CapturePromoted, Exit };
ChallengeStep challenge_test_step(std::uint8_t stage, float now, float kill_time);

// The gun's name up to its first underscore (the whole name without one).
std::string_view challenge_test_weapon(std::string_view weapon_name);
// The value of the gun's unlock stat in the store: the stat that column 1
// of the stats table's row with the gun in column 4 names; none without that row.
std::optional<std::int32_t> weapon_unlock_value(const UiContent& content, const StatsStore& store,
                                                std::string_view weapon);
// Puts the gun's "ch_marksman_" and "ch_expert_" challenges one kill short
// of their first tier: state 1, the first tier's progress at its target - 1.
void prepare_weapon_challenges(StatsStore& store, std::span<const challenges::Challenge> catalogue,
                               std::string_view weapon);
// "challenge_<stage>_<name>.png".
std::string challenge_capture_name(std::uint8_t stage, std::string_view name);

// The system (Update).
void run_challenge_test(eng::World& world);

// Adds the test when TARNWICK_CHALLENGETEST holds a folder name.
void challenge_test_register(eng::App& app);

}  // namespace ui::progression
