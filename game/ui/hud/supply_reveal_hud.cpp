/*
 * Paints the supply-drop overlay by turning the hub's reveal entries into cards, in the same
 * order, and adding their drawing to the first view's HudState. It has to run after hud_update,
 * which replaces or clears draw_entries and would discard anything appended earlier in the frame.
 */
#include "game/hq/hub_flags.hpp"
#include "game/ui/hud/supply_reveal_hud.hpp"

#include <algorithm>
#include <string>

#include "fmt/format.h"
#include "game/hq/hub.hpp"
#include "game/loadout/variants.hpp"
#include "game/supply/supply.hpp"
#include "game/ui/frontend/font.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/update.hpp"
#include "game/ui/record_set.hpp"

namespace ui::hud {

namespace {

frontend::CardReward card_of(const hq::reveal::RevealEntry& e) { return frontend::supply_card_reward(e.character, e.key, e.tier); }

}  // namespace

std::vector<frontend::RevealCard> reveal_cards(std::span<const hq::reveal::RevealEntry> entries) {
  std::vector<frontend::RevealCard> out;
  for (const hq::reveal::RevealEntry& e : entries) {
    frontend::RevealCard c;
    c.kind = e.character ? 1 : 0;
    c.reward = card_of(e);
    c.is_new = e.is_new ? 1 : 0;
    c.shown = e.shown ? 1 : 0;
    // A negative age is held at 0; a shown entry aged 1.4 s gives t = 1.4.
    c.t = e.shown ? std::max(e.age, 0.0f) : 0.0f;
    out.push_back(std::move(c));
  }
  return out;
}

bool reveal_overlay_on(bool hub, std::uint32_t phase) { return hub && (phase == 3 || phase == 4); }

void hud_supply_reveal(eng::World& world) {
  const hq::reveal::RevealShown& shown = hq::reveal_shown(world);
  if (!reveal_overlay_on(hq::hub_active(world), shown.phase)) return;
  auto* hud = world.try_resource_mut<HudState>();
  // Leaves before the plain resource lookups below, which have no null result to test.
  if (!ui_records_present(world) || !hud) return;
  const MenuCore& core = world.resource<MenuCore>();
  const std::vector<frontend::RevealCard> cards = reveal_cards(shown.entries);
  // Logical units cover the whole window, not one split-screen share: 1280 pixels at scale 2 give
  // w = 640.
  const auto [w, h] = logical_window_size(world);
  // Named so that it lives through the draw call.
  const frontend::LentFonts lent(core, world.try_resource_mut<frontend::FontAtlases>());
  frontend::draw_next_supply_drops(core, world.resource<StatsStore>(), world.resource<assets::ContentRecord>().content,
                                   w, h, hud->draw_entries, cards, shown.time);
}

}  // namespace ui::hud
