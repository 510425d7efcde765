#pragma once
// The kill feed: the stack of recent event lines at the lower left (kills
// with their weapon icons, kill-streak call-ins), newest lowest. A row is a
// list of segments painted left to right; rows fade in over 0.25 s, stay
// until 4.5 s and are gone at 5 s. Also the "PLAYER n" plate of a
// split-screen view.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/ui/hud/painter.hpp"

namespace ui::hud {

// A text in its own colour.
struct FeedText {
  std::string text;
  std::array<float, 3> colour{1, 1, 1};
  friend bool operator==(const FeedText&, const FeedText&) = default;
};
// An image 1.25 times the text size high; `aspect` is width over height.
struct FeedIcon {
  std::string image;
  float aspect = 1;
  friend bool operator==(const FeedIcon&, const FeedIcon&) = default;
};
// A localised text with "&&1", "&&2", ... replaced by the arguments, in white.
struct FeedLocalised {
  std::string key, fallback;
  std::vector<std::string> args;
  friend bool operator==(const FeedLocalised&, const FeedLocalised&) = default;
};
using KillFeedSegment = std::variant<FeedText, FeedIcon, FeedLocalised>;

// One row as the HUD state keeps it: its segments and its arrival time
// (seconds on the draw pass's clock).
struct KillFeedRow {
  std::vector<KillFeedSegment> segments;
  float time = 0;
  friend bool operator==(const KillFeedRow&, const KillFeedRow&) = default;
};

// The fade of a row of age `age` seconds: clamp(min(4 age, 2 (5 - age)), 0, 1).
float kill_feed_row_alpha(float age);

// For i = 1, 2, ...: every "&&i" in `text` becomes the i-th argument.
std::string replace_numbered_args(std::string text, std::span<const std::string> args);

// Paints one row from (x, y) with codes left/bottom at text size `size` and
// alpha `alpha`; returns the row's width (also when nothing shows).
float hud_kill_feed(HudPainter& painter, std::span<const KillFeedSegment> segments, float x, float y, float size,
                    float alpha);

// The draw pass's kill feed step: the rows (oldest first) from the newest
// upwards, in the classic or the sprite-sheet look. The caller checks the
// campaign, the hub and `cg_killfeed`.
void hud_kill_feed_step(HudPainter& painter, std::span<const KillFeedRow> rows, float now, bool classic);

// The split-screen player plate at the top right of a view, as draw items of
// a list of its own (the caller appends them).
std::vector<ui::draw::DrawCommand> hud_ammo_icon_text(const UiState& state, const ScreenMap& screen,
                                                      std::string_view label);

}  // namespace ui::hud
