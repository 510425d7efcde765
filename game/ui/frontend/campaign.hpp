#pragma once
// The new-style single-player front end: the campaign's main screen
// ("sp_modern": grouped rows, the logo and a preview of the row last
// focused), the act choice ("next_acts": a row per act, locked acts greyed
// with a lock) and the mission cards of one act ("next_missions|<act menu>":
// a grid of level pictures with their descriptions). The menus and their
// items are built from the base game's; this only paints them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {

// The heading and description of the preview of a main-screen label.
struct CampaignPreview {
  std::string_view heading, description;
};
CampaignPreview campaign_preview(std::string_view label);
// The row a TARNWICK_UINEXT value forces: the text after its first colon, when it is one of the labels.
std::optional<std::uint32_t> campaign_forced_row(std::optional<std::string_view> uinext);

// The act number of an item named "act_" and a decimal number (a leading plus allowed).
std::optional<std::uint32_t> campaign_act_number(std::string_view item_name);
// The screen title of a mission menu's act menu name: "Prologue", "Act I" .. "Epilogue", else "Missions".
std::string_view campaign_act_title(std::string_view act_menu);
// The first double-quoted argument after the word "ui_load_level" (empty when there is none).
std::string level_from_action(std::string_view action);

// The mission grid for n cards: c columns, r rows, card w x h, card i at x, y.
struct MissionGrid {
  std::uint32_t columns = 1, rows = 1;
  float w = 0, h = 0;
  NextRect card(std::uint32_t i) const;
};
MissionGrid campaign_mission_grid(std::size_t n);
// The picture's texture rectangle: a square crop about the centre of a w x h box.
TexRect campaign_card_crop(float w, float h);

// Paints "sp_modern", "next_acts" and "next_missions|..." entries; other entries draw nothing.
// The main screen previews the row focused last, kept in `remembered` (an
// index into the ten labels).
void draw_next_campaign(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                        std::vector<DrawCommand>& list, std::optional<std::string_view> uinext,
                        std::optional<std::uint32_t>& remembered);

}  // namespace ui::frontend
