#pragma once
// The soldiers' look material, as far as model builders need it: the marker
// a mesh entity carries while it waits for its look, and the switch that
// turns the look off (TARNWICK_CHARLOOK=off).
#include <span>
#include <string>
#include <string_view>

#include "engine/core/entity.hpp"

namespace eng {
class Commands;
}

namespace character_look {

// On a mesh entity that still has its standard material and wants a look.
struct Worn {};

// TARNWICK_CHARLOOK in ASCII lower case, read once; empty when unset.
const std::string& charlook_view_mode();
// False when the view mode is "off".
bool charlook_enabled();
bool charlook_enabled_for(std::string_view view_mode);
// Queues Worn on every entity unless the look is off.
void charlook_mark_entities(eng::Commands& commands, std::span<const eng::Entity> entities);

}  // namespace character_look
