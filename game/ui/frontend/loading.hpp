#pragma once
// The front end's loading card: shown while a match or mission loads and
// while its world settles. The map's loading picture behind, its title, the
// mode with its description and limits, a tip that changes every 7 seconds
// and a progress bar that eases toward the load's progress and never goes back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

struct LoadingCardInfo {
  std::string map;
  float time_limit = 0;         // seconds; 0: none
  std::uint32_t score_limit = 0;  // 0: none
  std::uint8_t mode = 255;        // 255: unknown (no match configuration)
  bool hardcore = false;
  bool loading = false;  // the world load has begun
  float settle_progress = 0;  // how far the fresh match has settled (0 to 1)
  // A campaign mission's briefing (its objectives), or the hub's line; the mode is then unknown and no limits show.
  std::string briefing;
  std::string briefing_label = "Briefing";  // the caption over the title on a card with a briefing
  // The title of the campaign mission, or of the hub, being loaded, when there is one.
  std::optional<std::string> mission_title;
  // The multiplayer tips under the card (none for a campaign mission).
  bool multiplayer_tips = true;
};

// The card's memory between frames: a resource of the UI plugin, carried
// from the loading screen to the settling match's card.
struct LoadingCardState {
  std::optional<std::string> map;
  double start = 0;  // UI clock, seconds
  std::uint64_t seed = 0;
  float shown = 0;
};

// One frame of the card's state at `now` (UI clock seconds) with the world's
// settle progress: the shown progress and the tip's index into `tips` tips
// (none without tips).
struct LoadingCardFrame {
  float shown = 0;
  std::optional<std::size_t> tip;
};
LoadingCardFrame loading_card_advance(LoadingCardState& state, const LoadingCardInfo& info, double now, float settle,
                                      std::size_t tips);

// The mission's title, else the map's built-in title, else the key's words after "mp_".
std::string loading_card_title(std::string_view map, const std::optional<std::string>& mission);
// Whether a localised tip mentions none of the features this game does not have.
bool tip_allowed(std::string_view text);
// The tips of a tip table's rows from `next` up to `end`, one a step: each
// row's first cell holding a capital letter and an underscore is its key;
// the row gives the key's localised text when that is longer than 12 bytes,
// holds no underscore (an untranslated key) and is allowed.
class LoadingTips {
 public:
  // `table` is one of `content`'s, which the tips keep while they live.
  LoadingTips(assets::ContentHandle content, const StringTable& table, std::uint64_t next, std::uint64_t end);
  std::optional<std::string> next();

 private:
  assets::ContentHandle content_;
  const StringTable& table_;
  std::uint64_t next_, end_;
};
// The base game's tips ("mp/didyouknow.csv") and then the built-in ones.
std::vector<std::string> loading_card_tips(const assets::ContentHandle& content);
// "Ready" from 0.999 on, else "Loading  n%".
std::string loading_progress_text(float shown);
// The limit chips of a known mode: "n min" and "n to win".
std::vector<std::string> loading_card_chips(const LoadingCardInfo& info);

// The card's draw entries for a window of w x h logical pixels; advances `card`.
std::vector<draw::DrawCommand> draw_next_loading_screen(const MenuCore& core, const StatsStore& stats,
                                                        const assets::ContentHandle& content,
                                                        const LoadingCardInfo& info, float w, float h,
                                                        LoadingCardState& card);

}  // namespace ui::frontend
