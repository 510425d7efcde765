#pragma once
// The kill-streak panel: a column of boxes at the lower right, one per
// chosen streak (the dearest on top), lit once earned, with the key or pad
// glyph that calls it in and a column of pips counting kills towards it.
// And its two notices: the streak earned (typed out a character every
// 0.1 s) and the streak not available.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/killstreaks/records/streaks.hpp"
#include "game/ui/assets/handle.hpp"

namespace killstreaks {
struct Killstreak;
struct KeyLabels;
}

namespace ui::hud {

struct HudPainter;

// What the panel reads of the player's streak record.
struct StreakPanelRecord {
  std::vector<std::uint8_t> chosen;  // kind indices 0..4, ascending
  std::uint8_t ready = 0;            // bit k: kind k earned and unused
  std::optional<std::size_t> selection;  // index into the ready kinds
  std::uint32_t kills = 0;
  std::array<std::string, 5> keys;  // by kind: the key that calls it (empty: not chosen)
};
// The player's record; the key labels from the app's (none: no labels).
StreakPanelRecord streak_panel_record(const killstreaks::Killstreak& k, const killstreaks::KeyLabels* labels);
// By kind, the key that calls it for a player who chose `chosen`.
std::array<std::string, 5> streak_keys(const killstreaks::KeyLabels* labels,
                                       std::span<const killstreaks::StreakKind> chosen);

// The same for a player on `device` (the kinds below): a pad player calls
// every chosen kind with the d-pad's right, which opens the selector.
std::array<std::string, 5> streak_device_keys(std::uint8_t device, const killstreaks::KeyLabels* labels,
                                              std::span<const killstreaks::StreakKind> chosen);

// The selected kind: the ready kinds' entry at the selection, or none.
std::optional<std::uint8_t> streak_picked(const StreakPanelRecord& r);

// One pip of a box: its top, height and whether it is earned.
struct StreakPip {
  float y = 0, h = 0;
  bool earned = false;
};
// The pips of the box of `cost` whose next cheaper slot costs `next_cost` (0 for the lowest box).
std::vector<StreakPip> streak_pips(float box_top, float box, std::uint32_t cost, std::uint32_t next_cost,
                                   std::uint32_t kills, float pip_gap);

// Device kinds: 0 a pad of the common layout, 1 a PlayStation pad, 2 keyboard and mouse.
// `ceiling`: the top (from the bottom edge) of a panel below the column at the
// lower right, which a column anchored there then stands above.
void hud_killstreak_panel(HudPainter& painter, const StreakPanelRecord& record, std::uint8_t device,
                          std::optional<float> ceiling = std::nullopt);

// The first `count` code points of a UTF-8 text.
std::string utf8_prefix(std::string_view text, std::size_t count);

// The earned notice's two lines at age `age` (typed out, line 1 upper-cased)
// and its alpha; `key_label` is the call-in key's label.
struct EarnedNotice {
  std::string line1, line2;
  float alpha = 0;
};
std::optional<EarnedNotice> streak_earned_notice(const assets::ContentHandle& content, std::uint8_t kind,
                                                 std::int32_t kills, std::string_view key_label, float age);

struct StreakNotices {
  std::optional<std::uint8_t> earned_kind;
  std::int32_t earned_kills = 0;
  float earned_time = 0;
  std::optional<std::uint8_t> refused_kind;
  float refused_time = 0;
  std::array<std::string, 5> keys;  // by kind: the key that calls it for the view's player
};
void hud_streak_notices(HudPainter& painter, const StreakNotices& notices, float now);

}  // namespace ui::hud
