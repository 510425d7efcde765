#pragma once
// The names of a map's pictures: its loading picture ("loadscreen_") and its
// overhead map ("compass_map_"). A Sorrel map is offered as "sorrel_" and its
// Sorrel key, but its pictures are Sorrel's own, named by the Sorrel key and
// held in the Sorrel install's archives (mounted before Harnak's).
#include <string>
#include <string_view>

namespace ui::draw {

inline constexpr std::string_view kLoadscreenPicture = "loadscreen_";
inline constexpr std::string_view kCompassMapPicture = "compass_map_";

// `kind` followed by the map's own key: the Sorrel key for "sorrel_<key>",
// else the map key as given.
std::string map_picture(std::string_view kind, std::string_view map_key);

}  // namespace ui::draw
