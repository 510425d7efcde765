#include "game/state/selected_map_plugin.hpp"

namespace state {

// A copy, so the plugin keeps the map it was given.
void SelectedMapPlugin::build(eng::App& app) { app.insert_resource(SelectedMap(map)); }

}  // namespace state
