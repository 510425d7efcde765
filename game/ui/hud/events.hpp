#pragma once
// The HUD's event intake: the frame's game messages become records of the
// first view's HudState (kill-feed lines and notices, damage directions, hit
// and kill times), aged out at the end of each run; the kill-streak notices
// go to the view of the local player they are for (feed lines tagged with
// that view, the earned and not-available records in its HudState); the
// radar (fire pings, UAV sweep pings) is worked out once per side of the
// views' players, in the record of the first view on that side; a kill
// line's names take each view's own side's colours (one line for every
// view when they colour it alike, else a line for each view).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/entity.hpp"

#include "game/ui/hud/hud_state.hpp"

namespace eng {
class World;
}

namespace ui::hud {

// The name the HUD shows for pawn `e` (its own name `pawn_name`): a local
// player's is the name of the profile it plays as (the main player's, or a
// split-screen player's own), as the lobby shows it.
std::string hud_shown_name(const eng::World& world, eng::Entity e, std::string_view pawn_name);

// Drops every notice 5 s old or older, keeping the others' order.
void hud_notices_expire(std::vector<Notice>& notices, float now);
// Keeps the notices among the newest kFeedRows that one of the first
// `views` views shows (a notice for every view counts in each), in order.
void hud_notices_trim(std::vector<Notice>& notices, std::size_t views);

// A view's player as the frame's input finds it.
struct Viewer {
  eng::Entity entity;
  std::string name;
  std::uint32_t id = 0;
  std::uint8_t team = 0;
};
// The frame's views' players: view 0 the local player's, the others their
// split-screen slot's (none where a view has no pawn). Found with the
// frame's input (hud_find_viewers), read when its events are taken.
struct FrameViewers {
  std::optional<Viewer> local;
  std::vector<std::optional<Viewer>> views;
};
void hud_find_viewers(eng::World& world);
// Takes the frame's messages once the frame has made them all.
void hud_collect_events(eng::World& world);

}  // namespace ui::hud
