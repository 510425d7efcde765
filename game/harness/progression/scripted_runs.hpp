#pragma once
// Scripted runs that put the progression displays on screen and photograph
// them, each timed from the start of the app and ending with a successful
// exit: TARNWICK_CHALLENGETEST completes the player's two challenges of his
// gun with one scripted kill; TARNWICK_NOTICETEST shows a promotion, the
// kill-streak notices, the death screen, the scoreboard and the class menu.
// The captures go to the variable's folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/ui/challenges/challenges.hpp"
#include "game/ui/stats.hpp"

namespace harness::progression {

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
std::optional<std::int32_t> weapon_unlock_value(const ::ui::UiContent& content, const ::ui::StatsStore& store,
                                                std::string_view weapon);
// Puts the gun's "ch_marksman_" and "ch_expert_" challenges one kill short
// of their first tier: state 1, the first tier's progress at its target - 1.
void prepare_weapon_challenges(::ui::StatsStore& store, std::span<const ::ui::challenges::Challenge> catalogue,
                               std::string_view weapon);
// "challenge_<stage>_<name>.png".
std::string challenge_capture_name(std::uint8_t stage, std::string_view name);

// The system (Update).
void run_challenge_test(eng::World& world);


// The notice test's stages: each acts once its time (seconds of app time)
// has come and moves on; the last, the exit at 13 s, repeats every frame.
enum class NoticeStep : std::uint8_t {
  Wait,
  Notices,     // 0 at 8.0: the promotion, streak reward, streak refusal and swap prompt
  CaptureN1,   // 1 at 8.8
  Death,       // 2 at 9.5: no swap prompt; the local pawn dead
  CaptureN2,   // 3 at 10.0
  Scoreboard,  // 4 at 10.5: alive again; the scoreboard key held
  CaptureN3,   // 5 at 11.2, then the key released
  ClassMenu,   // 6 at 11.6
  CaptureN4,   // 7 at 12.4
  Exit,        // 8 at 13.0
};
NoticeStep notice_test_step(std::uint8_t stage, float now);

// The system (Update), after the HUD is built.
void run_notice_test(eng::World& world);

// Adds the challenge test when TARNWICK_CHALLENGETEST holds a folder name and
// the notice test when TARNWICK_NOTICETEST is set.
struct ChallengeNoticeRunsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::progression
