#pragma once
// What the front end's painters keep from one frame to the next: a resource
// of the UI plugin, written by the systems that paint the menus. Each app
// keeps its own, so two apps in one process never see each other's rows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/ui/frontend/home.hpp"

namespace ui::frontend {

struct ScreenMemory {
  // The class menus' side panel: the class response focused last, one per
  // local player (the UI state's active slot when the panel is painted).
  std::array<std::optional<std::string>, 4> class_responses;
  // The campaign's main screen: the row focused last (an index into its labels).
  std::optional<std::uint32_t> campaign_row;
  // The home screen: the tile focused last.
  HomeMemory home;
  // The create-a-class screens: the class slot shown and the row focused last.
  std::uint32_t class_slot = 0;
  std::string class_row;
};

struct MatchSummaryRecord;
// What the painters keep across frames and the match summary they show,
// handed in by the systems that paint.
struct ScreenRecords {
  ScreenMemory& memory;
  const MatchSummaryRecord& summary;
};

}  // namespace ui::frontend
