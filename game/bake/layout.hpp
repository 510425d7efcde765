#pragma once
// The map layout as the bake sees it: placed models, removed stock models and
// lamps in Harnak's units and axes, with a hash of the lamp lines that makes
// a per-user bake stale when the lamps change.
#include <string_view>

#include "game/bake/scene.hpp"
#include "game/layout/layout_text.hpp"


namespace bake {

// From the layout's text; an absent layout gives an empty record.
BakeLayout layout_from_text(std::string_view text);
// The layout of the map as it is played outside a campaign mission (a bake
// run, a showcase), or in one when `campaign_running`; with `synced`, the
// host's layout when a guest holds one for the map.
BakeLayout layout_read_lights(std::string_view map, bool campaign_running,
                              const layout::SyncedLayout* synced);

}  // namespace bake
