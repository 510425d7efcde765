#pragma once
// The infrared-laser attachment test on a weapon spec, beside the loadout's
// other spec functions: the laser, the networked content and the menus ask it.
#include <string_view>

namespace loadout {

// The spec's attachments (after its first colon) hold "irlaser" exactly.
bool weapon_has_irlaser(std::string_view spec);

}  // namespace loadout
