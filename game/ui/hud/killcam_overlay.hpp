#pragma once
// The killcam overlay (caption, the killer-weapon-victim line and a skip
// prompt or letterbox bars) over a replay in the first local player's view,
// and the end screen: the view dims and a band reading "MATCH OVER" over
// VICTORY, DEFEAT or DRAW slides in over 0.4 s once the match is decided.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/ui/assets/handle.hpp"

namespace weapons {
struct WeaponStats;
}

namespace ui::hud {

struct HudPainter;

// The replay as the overlay captions it.
struct KillcamCaption {
  std::string caption;  // "KILLCAM" or "FINAL KILLCAM"
  std::string killer, victim, weapon;
  bool headshot = false;
  bool skippable = false;
};

// "Alpha  [Rifle HS]  Bravo".
std::string killcam_kill_line(const KillcamCaption& c);

// The name a player reads for what made a kill, from the damage's weapon
// label: a kill streak's name ("Helicopter"), the knife's and the bomb's, the
// localised name of the killer's weapon when the label is that weapon's
// (`killer_weapon`, the weapon the killer held at the kill, or none), else the
// label itself (grenades and explosives carry their display names).
std::string kill_weapon_display_name(const assets::ContentHandle& content, std::string_view label,
                                     const weapons::WeaponStats* killer_weapon);

// `use_label` is the use button's name, none without a local player.
void hud_killcam_overlay(HudPainter& painter, const KillcamCaption& caption, std::optional<std::string_view> use_label);

// What decides the end screen's word.
struct MatchResult {
  std::uint8_t outcome = 255;  // 0 or 1 the winning side, 2 a tie, 255 running
  bool free_for_all = false;
  std::optional<std::string> winner;  // free-for-all
  float end_time = 0;
};
struct LocalViewer {
  std::uint8_t side = 0;
  std::string name;
};
enum class EndWord : std::uint8_t { Victory, Defeat, Draw };
EndWord end_screen_word(const MatchResult& result, const std::optional<LocalViewer>& viewer);
std::string_view end_word_text(EndWord word);

// The eased slide-in (0 to 1) at `now`; `final_killcam_end` is the end of the
// last final killcam (negative infinity before one played).
float end_screen_progress(float end_time, float final_killcam_end, float now);

// The outcome word's localised text upper-cased without trailing "!".
std::string end_word_display(const assets::ContentHandle& content, EndWord word);

// Called only when no killcam plays, the match is decided and no final killcam is pending.
void hud_end_screen(HudPainter& painter, const MatchResult& result, const std::optional<LocalViewer>& viewer,
                    float final_killcam_end, float now);

}  // namespace ui::hud
