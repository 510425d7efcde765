/*
 * Hands one open-menu entry to the front end's painters, which add their draw commands to a shared
 * list. The home screen is settled by name first and ends the call. For other entries the painters
 * run in a fixed order, mostly without a name test here, so picking out the right entry is left to
 * them. The map list and the join screen are the exceptions, tested by name at this level. What
 * must last between frames goes through the screen memory, which some painters receive and may
 * change.
 */
#include "game/ui/frontend/screens.hpp"

#include <optional>
#include <string>

#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/color.hpp"
#include "game/ui/frontend/home.hpp"
#include "game/ui/frontend/join.hpp"
#include "game/ui/frontend/camo_editor.hpp"
#include "game/ui/frontend/campaign.hpp"
#include "game/ui/frontend/character_page.hpp"
#include "game/ui/frontend/choice_pages.hpp"
#include "game/ui/frontend/drops_page.hpp"
#include "game/ui/frontend/cac_screens.hpp"
#include "game/ui/frontend/lobby_page.hpp"
#include "game/ui/frontend/maps.hpp"
#include "game/ui/frontend/modes_page.hpp"
#include "game/ui/frontend/match_menus.hpp"
#include "game/ui/frontend/picker.hpp"
#include "game/ui/frontend/popup.hpp"
#include "game/ui/frontend/record_painter.hpp"
#include "game/ui/frontend/settings_pages.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/frontend/variants_page.hpp"

namespace ui::frontend {

void draw_next_screens(ConstMenuRecords ui, const ScreenRecords& records, const OpenMenu& entry, float width,
                       float height, std::vector<draw::DrawCommand>& list) {
  // The records come in as const, but the memory is held by reference, so painters can still write
  // to it; the match summary is read-only.
  ScreenMemory& memory = records.memory;
  if (!entry.menu) return;
  const std::string& name = entry.menu->window.name;
  const std::optional<std::string>& uinext = ui.core.switches.uinext;
  // A view into the switch's own string, with nothing copied, so it must not be kept beyond this
  // call. An unset switch stays distinct from one set to an empty text.
  const std::optional<std::string_view> forced = uinext ? std::optional<std::string_view>(*uinext) : std::nullopt;
  // Returning here keeps the home entry away from the painters below.
  if (name == "main_modern") return draw_next_home(ui, entry, width, height, list, memory.home, forced);
  draw_next_color_picker(ui.core, ui.stats, ui.content.content, entry, width, height, list);
  draw_next_popup(ui.core, ui.stats, ui.content.content, entry, width, height, list);
  draw_next_match_summary(ui.core, ui.stats, ui.content.content, records.summary, entry, width, height, list);
  settings::draw_next_settings(ui.core, ui.stats, ui.content.content, entry, width, height, list);
  ui::frontend::custom_camo::draw_next_cac_editor(ui, entry, width, height, list);
  draw_next_cac_select(ui, entry, width, height, list, forced, memory);
  draw_next_cac_edit(ui, entry, width, height, list, memory);
  draw_next_modes(ui.core, ui.stats, ui.content.content, ui.lobby.lobby, entry, width, height, list);
  draw_next_campaign(ui, entry, width, height, list, forced, memory.campaign_row);
  draw_next_streaks(ui.core, ui.stats, ui.content.content, entry, width, height, list);
  draw_next_profiles(ui.core, ui.stats, ui.content.content, entry, width, height, list);
  draw_next_variants(ui.core, ui.stats, ui.content.content, entry, width, height, list);
  draw_next_lobby(ui, entry, width, height, list);
  draw_next_character(ui.core, ui.stats, ui.content.content, ui.front_end, entry, width, height, list);
  draw_next_drops(ui.core, ui.stats, ui.content.content, entry, width, height, list);
  draw_next_camo_editor(ui, entry, width, height, list);
  if (name.starts_with("next_maps|")) {
    const auto& maps = dev::multiplayer_maps();
    // The lobby's map is an index that may lie past the end of the list. It is checked before use,
    // and an index out of range gives an empty key instead of a read outside the list.
    const std::string_view selected =
        ui.lobby.lobby.map < maps.size() ? std::string_view(maps[ui.lobby.lobby.map].key) : std::string_view();
    draw_next_maps(ui.core, ui.stats, ui.content.content, entry, width, height, list, maps, selected);
  }
  draw_next_combat_record(ui.core, ui.stats, ui.content.content, ui.class_editor, entry, width, height, list);
  draw_next_match_menus(ui, entry, width, height, list, memory);
  if (name == "next_join")
    draw_next_join(ui.core, ui.stats, ui.content.content, entry, width, height, list, ui.find_match.find_match,
                   dev::multiplayer_maps());
}

}  // namespace ui::frontend
