#pragma once
// The supply-drop reveal over the hub's match: while a drop is being opened
// the HUD paints the reveal overlay from the hub's reward entries, each
// entry made into a card of its catalogue's names, rarity and modifiers.
#include <span>
#include <vector>

#include "engine/core/world.hpp"
#include "game/hq/reveal/reveal.hpp"
#include "game/ui/frontend/supply_reveal.hpp"

namespace ui::hud {

// The hub's entries as overlay cards: a character from the character
// catalogue, a weapon variant from the weapon catalogue; an unknown key
// keeps its key as its name and the entry's tier. A card not yet shown
// stands at t = 0.
std::vector<frontend::RevealCard> reveal_cards(std::span<const hq::reveal::RevealEntry> entries);

// Whether the overlay shows for a reveal phase (3 revealing, 4 revealed) in the hub.
bool reveal_overlay_on(bool hub, std::uint32_t phase);

// Appends one frame of the overlay to the HUD's entries while a drop is being opened.
void hud_supply_reveal(eng::World& world);

}  // namespace ui::hud
